#include "db/transfer_log_day_counts.h"

#include "db/transfer_outcome.h"

namespace {

// The counted columns after the day and the terminal, and what a row adds
// to each: 1, its success, 1 for its type.
constexpr const char* kCountColumns[] = {"TagAnz", "TagErf", kCountedTypeColumns[0].data(),
                                         kCountedTypeColumns[1].data(),
                                         kCountedTypeColumns[2].data()};

struct Dialect {
  SqlPatternMatch match;
  const char* table;       // the log
  const char* counts;      // the day counts
  const char* day;         // the day of a row, {r} standing for its prefix
  const char* terminal;    // the terminal of a row, never NULL
  const char* typeIsOpen;  // 1 when a row's type is the one that follows, else 0
  const char* typeIsClose;
};

const Dialect& DialectOf(DayCountsDatabase database) {
  static const Dialect sqlite{SqlPatternMatch::kGlob,
                              "O2008TRANSPROT",
                              "O2008TRANSTAG",
                              "substr({r}TrsDat, 1, 10)",
                              "ifnull({r}TrsTrm, '')",
                              "({r}TrsTyp IS ",
                              ")"};
  static const Dialect postgres{SqlPatternMatch::kLike,    "KVSYSTEM.O2008TRANSPROT",
                                "KVSYSTEM.O2008TRANSTAG",  "CAST({r}TrsDat AS date)",
                                "coalesce({r}TrsTrm, '')", "(CASE WHEN {r}TrsTyp = ",
                                " THEN 1 ELSE 0 END)"};
  return database == DayCountsDatabase::kSqlite ? sqlite : postgres;
}

std::string Of(const char* form, std::string_view prefix) {
  std::string text = form;
  for (std::size_t at; (at = text.find("{r}")) != std::string::npos;) {
    text.replace(at, 3, prefix);
  }
  return text;
}

// What a row (its columns after prefix) adds to each counted column.
std::string Addend(const Dialect& d, std::size_t column, std::string_view prefix) {
  if (column == 0) return "1";
  if (column == 1) return "(" + SuccessfulTransferSql(d.match, prefix) + ")";
  return Of(d.typeIsOpen, prefix) + "'" + std::string(kCountedTypes[column - 2]) + "'" +
         d.typeIsClose;
}

// The condition that picks a row's day and terminal in the counts.
std::string GroupOf(const Dialect& d, std::string_view prefix) {
  return " WHERE TagDat = " + Of(d.day, prefix) + " AND TagTrm = " + Of(d.terminal, prefix);
}

// Takes the row OLD out of the counts; a group left without rows goes.
std::string Subtract(const Dialect& d) {
  std::string text = std::string("UPDATE ") + d.counts + " SET ";
  for (std::size_t i = 0; i < std::size(kCountColumns); ++i) {
    text += std::string(i ? ", " : "") + kCountColumns[i] + " = " + kCountColumns[i] + " - " +
            Addend(d, i, "OLD.");
  }
  return text + GroupOf(d, "OLD.") + ";\n" + "DELETE FROM " + d.counts + GroupOf(d, "OLD.") +
         " AND TagAnz <= 0;\n";
}

std::string SqliteAdd(const Dialect& d) {
  std::string text = std::string("INSERT OR IGNORE INTO ") + d.counts + " VALUES (" +
                     Of(d.day, "NEW.") + ", " + Of(d.terminal, "NEW.") + ", 0, 0, 0, 0, 0);\n" +
                     "UPDATE " + d.counts + " SET ";
  for (std::size_t i = 0; i < std::size(kCountColumns); ++i) {
    text += std::string(i ? ", " : "") + kCountColumns[i] + " = " + kCountColumns[i] + " + " +
            Addend(d, i, "NEW.");
  }
  return text + GroupOf(d, "NEW.") + ";\n";
}

std::string PostgresAdd(const Dialect& d) {
  std::string text = std::string("INSERT INTO ") + d.counts + " AS t VALUES (" + Of(d.day, "NEW.") +
                     ", " + Of(d.terminal, "NEW.");
  for (std::size_t i = 0; i < std::size(kCountColumns); ++i) text += ", " + Addend(d, i, "NEW.");
  text += ") ON CONFLICT (TagDat, TagTrm) DO UPDATE SET ";
  for (std::size_t i = 0; i < std::size(kCountColumns); ++i) {
    text += std::string(i ? ", " : "") + kCountColumns[i] + " = t." + kCountColumns[i] +
            " + EXCLUDED." + kCountColumns[i];
  }
  return text + ";\n";
}

// The counts of the rows already in the log.
std::string Recount(const Dialect& d) {
  std::string text = std::string("DELETE FROM ") + d.counts + ";\n" + "INSERT INTO " + d.counts +
                     " SELECT " + Of(d.day, "") + ", " + Of(d.terminal, "") + ", count(*)";
  for (std::size_t i = 1; i < std::size(kCountColumns); ++i) {
    text += ", sum(" + Addend(d, i, "") + ")";
  }
  return text + " FROM " + d.table + " GROUP BY 1, 2;\n";
}

// The index over the failures, and the one on TrsDat through which the
// report reads a day's rows, where an older log lacks it.
std::string Indexes(DayCountsDatabase database, const Dialect& d) {
  const std::string schema = database == DayCountsDatabase::kPostgres ? "KVSYSTEM." : "";
  return "CREATE INDEX IF NOT EXISTS O2008TRANSPROT_TrsDat ON " + std::string(d.table) +
         " (TrsDat);\n" + "DROP INDEX IF EXISTS " + schema + std::string(kFailureIndex) + ";\n" +
         "CREATE INDEX " + std::string(kFailureIndex) + " ON " + d.table + " (TrsDat) WHERE " +
         FailureConditionSql(database) + ";\n";
}

std::string TableColumns(const char* day, const char* terminal, const char* number) {
  std::string columns =
      std::string("TagDat ") + day + " NOT NULL, TagTrm " + terminal + " NOT NULL";
  for (const char* column : kCountColumns) {
    columns += std::string(", ") + column + " " + number + " NOT NULL";
  }
  return columns + ", PRIMARY KEY (TagDat, TagTrm)";
}

// The three triggers, each as SQLite keeps its text (without the ";").
std::vector<DayCountsCode> SqliteTriggers() {
  const Dialect& d = DialectOf(DayCountsDatabase::kSqlite);
  const auto trigger = [&d](const char* name, const char* event, const std::string& body) {
    return DayCountsCode{name, std::string("CREATE TRIGGER ") + name + " AFTER " + event + " ON " +
                                   d.table + " BEGIN\n" + body + "END"};
  };
  return {trigger("O2008TRANSTAG_Neu", "INSERT", SqliteAdd(d)),
          trigger("O2008TRANSTAG_Weg", "DELETE", Subtract(d)),
          trigger("O2008TRANSTAG_Anders", "UPDATE", Subtract(d) + SqliteAdd(d))};
}

std::string SqliteSetup() {
  const Dialect& d = DialectOf(DayCountsDatabase::kSqlite);
  std::string text = std::string("CREATE TABLE IF NOT EXISTS ") + d.counts + " (" +
                     TableColumns("TEXT", "TEXT", "INTEGER") + ") WITHOUT ROWID;\n";
  const std::vector<DayCountsCode> triggers = SqliteTriggers();
  for (const DayCountsCode& trigger : triggers) {
    text += "DROP TRIGGER IF EXISTS " + trigger.name + ";\n";
  }
  for (const DayCountsCode& trigger : triggers) text += trigger.text + ";\n";
  return text + Recount(d) + Indexes(DayCountsDatabase::kSqlite, d);
}

// The trigger function's body, as PostgreSQL keeps it (prosrc).
DayCountsCode PostgresFunction() {
  const Dialect& d = DialectOf(DayCountsDatabase::kPostgres);
  return {"o2008transtag_zaehlen", "\nBEGIN\nIF TG_OP <> 'INSERT' THEN\n" + Subtract(d) +
                                       "END IF;\nIF TG_OP <> 'DELETE' THEN\n" + PostgresAdd(d) +
                                       "END IF;\nRETURN NULL;\nEND\n"};
}

std::string PostgresSetup() {
  const Dialect& d = DialectOf(DayCountsDatabase::kPostgres);
  // No row may come between the recount and the trigger.
  std::string text = std::string("LOCK TABLE ") + d.table + " IN SHARE ROW EXCLUSIVE MODE;\n" +
                     "CREATE TABLE IF NOT EXISTS " + d.counts + " (" +
                     TableColumns("date", "varchar(255)", "bigint") + ");\n";
  // The function runs with its owner's rights: a run that may insert into
  // the log need not be allowed to change the counts.
  text +=
      "CREATE OR REPLACE FUNCTION KVSYSTEM.O2008TRANSTAG_Zaehlen() RETURNS trigger "
      "LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$" +
      PostgresFunction().text + "$$;\n";
  text += std::string("DROP TRIGGER IF EXISTS O2008TRANSTAG_Zaehlen ON ") + d.table + ";\n" +
          "CREATE TRIGGER O2008TRANSTAG_Zaehlen AFTER INSERT OR UPDATE OR DELETE ON " + d.table +
          " FOR EACH ROW EXECUTE PROCEDURE KVSYSTEM.O2008TRANSTAG_Zaehlen();\n";
  return text + Recount(d) + Indexes(DayCountsDatabase::kPostgres, d);
}

}  // namespace

std::string DayCountsSetupSql(DayCountsDatabase database) {
  return database == DayCountsDatabase::kSqlite ? SqliteSetup() : PostgresSetup();
}

std::string DayCountsSetupScript(DayCountsDatabase database) {
  const bool sqlite = database == DayCountsDatabase::kSqlite;
  return std::string(sqlite ? "BEGIN IMMEDIATE;\n" : "BEGIN;\n") + DayCountsSetupSql(database) +
         "COMMIT;\n";
}

std::vector<DayCountsCode> DayCountsCodes(DayCountsDatabase database) {
  if (database == DayCountsDatabase::kSqlite) return SqliteTriggers();
  return {PostgresFunction()};
}

std::string FailureConditionSql(DayCountsDatabase database) {
  return "(" + SuccessfulTransferSql(DialectOf(database).match) + ") = 0";
}
