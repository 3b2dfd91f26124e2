/* A program with a buffer on its stack and a fortifiable call, built without
   any hardening for the check to find every fault in. */
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  char buffer[64];
  strcpy(buffer, argc > 1 ? argv[1] : "");
  printf("%s\n", buffer);
  return 0;
}
