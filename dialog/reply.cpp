/*
 * Turns a received block into reply text, compares three-character codes, derives a refusal's
 * result line and number, and masks credentials in verbose output.
 */
#include "dialog/reply.h"

#include "dialog/dialog_texts.h"
#include "text/leading_number.h"

std::string_view ReplyTextOf(std::string_view received) {
  // Without a NUL, find gives npos and the whole block is kept.
  return received.substr(0, received.find('\0'));
}

bool ReplyCodeMatches(std::string_view reply, std::string_view entry) {
  return reply.size() >= 3 && entry.size() >= 3 && reply.substr(0, 3) == entry.substr(0, 3);
}

std::string_view ReplyResultText(std::string_view reply) {
  // A reply read before its line end came (its code alone, the rest still on
  // the way) is still the terminal's word: nothing of it is cut.
  constexpr std::string_view kLineEnd = "\r\n";
  const bool ended =
      reply.size() >= kLineEnd.size() && reply.substr(reply.size() - kLineEnd.size()) == kLineEnd;
  return ended ? reply.substr(0, reply.size() - kLineEnd.size()) : reply;
}

std::string RefusalResultText(std::string_view reply) {
  return std::string(ReplyResultText(reply.empty() ? std::string_view(kNoAnswerReply) : reply));
}

int RefusalResult(std::string_view resultText) {
  // "550 denied" gives 550, and an empty reply becomes "999 keine Antwort", which gives 999.
  const int number = LeadingNumber(resultText.substr(0, 3));
  return number != 0 ? number : kRefusalWithoutNumber;
}

std::string MaskedCommandText(std::string_view command) {
  if (command.find("USER") == std::string_view::npos &&
      command.find("PASS") == std::string_view::npos) {
    return std::string(command);
  }
  // "PASS secret" shows as "PASS **********"; a shorter command keeps all its characters.
  return std::string(command.substr(0, 5)) + "**********";
}

void ShowReply(const VerboseSink& verbose, std::string_view reply, std::string_view lineEnd) {
  VerboseWrite(verbose, kReplyShownPrefix);
  VerboseWrite(verbose, reply);
  VerboseWrite(verbose, lineEnd);
}
