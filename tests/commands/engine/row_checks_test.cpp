// The checks that every row kind passes when it compiles: each rejects a
// malformed row for its own reason, and a row made right passes.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "commands/engine/command_engine.h"
#include "tests/support/row_reasons.h"

namespace m4q {
namespace {

using testing::ExpectReasons;
using testing::Reason;

// Small commands are put together from constant arrays, and the complaint of CheckCommand about
// each is compared with the expected text. Fields make up transactions, and these join the
// response codes, a number, an operation and a source name in a command. One command is well
// formed; the others depart from it in the point that their case names.
TEST(RowChecks, ACommandKeepsItsOrdersAndPlacesEachCheckedFieldOnce) {
  using namespace commands;
  using members::measurement::DIGITAL_UNITS;
  using members::measurement::DIGITAL_VALUE;
  namespace type = hart::HartResponseCodeType;
  // The last two arguments of DynamicMember are the place of its report. The response code and
  // device status come without one, and the check accepts that.
  static constexpr std::array kReply{kResponseCode, kDeviceStatus, DynamicMember(1, DIGITAL_VALUE, 5, 6),
                                     DynamicMember(1, DIGITAL_UNITS, 5, 40)};
  // Different members, but both report at 5, 6.
  static constexpr std::array kSamePlace{DynamicMember(1, DIGITAL_VALUE, 5, 6), DynamicMember(1, DIGITAL_UNITS, 5, 6)};
  // A place of 0, 0 counts as none.
  static constexpr std::array kUnplaced{DynamicMember(1, DIGITAL_VALUE, 0, 0)};
  // Checked with an empty source, so that the flag is the only thing left to object to.
  static constexpr std::array kFlaggedConstant{Const(1).Info()};
  // A plain variable is not a checked field, so naming a source for it is refused, just as leaving
  // out the source of kReply is.
  static constexpr std::array kVariableOnly{Var(names::tag)};
  static constexpr std::array kCodes{ResponseCode{0, type::Success, "ok"}, ResponseCode{2, type::MiscError, "no"}};
  static constexpr std::array kCodesDown{ResponseCode{2, type::MiscError, "no"}, ResponseCode{0, type::Success, "ok"}};
  static constexpr std::array<Transaction, 1> kRight{{{0, {}, kReply}}};
  static constexpr std::array<Transaction, 2> kTransactionsDown{{{1, {}, kReply}, {0, {}, kReply}}};
  static constexpr std::array<Transaction, 1> kSame{{{0, {}, kSamePlace}}};
  static constexpr std::array<Transaction, 1> kUnplacedField{{{0, kUnplaced, {}}}};
  static constexpr std::array<Transaction, 1> kConstant{{{0, kFlaggedConstant, {}}}};
  static constexpr std::array<Transaction, 1> kVariables{{{0, kVariableOnly, {}}}};
  const auto check = [](std::int32_t number, std::span<const Transaction> transactions,
                        std::span<const ResponseCode> codes, std::string_view source) {
    // The inner function runs after check has returned, so it copies its arguments. The copied
    // spans still only refer to the arrays, which is why those are static.
    return [=] { return CheckCommand({number, hart::HartOperation::Read, transactions, codes, source}); };
  };
  // The number 256 is the first that no longer fits in one byte.
  ExpectReasons({
      {"made right", check(1, kRight, kCodes, "src"), "passes"},
      {"a number past one byte", check(256, kRight, kCodes, "src"), "command: a number outside 0-255"},
      {"no transaction", check(1, {}, kCodes, "src"), "command: no transaction"},
      {"transactions out of order", check(1, kTransactionsDown, kCodes, "src"),
       "command: transactions not in the order of their numbers"},
      {"response codes out of order", check(1, kRight, kCodesDown, "src"),
       "command: response codes not ascending, or one twice"},
      {"two fields at one place", check(1, kSame, kCodes, "src"), "command: two fields at one place"},
      {"a checked field without place", check(1, kUnplacedField, kCodes, "src"),
       "command: a report place missing, or on an unchecked field"},
      {"a constant with a flag", check(1, kConstant, kCodes, {}), "command: a constant with a name, mask or flag"},
      {"checked fields without source", check(1, kRight, kCodes, {}),
       "command: a source file without checked fields, or none with"},
      {"a source without checked fields", check(1, kVariables, kCodes, "src"),
       "command: a source file without checked fields, or none with"},
  });
  // The helper above always passes Read, so an operation that the check does not know needs a call
  // of its own.
  EXPECT_EQ(Reason([] { return CheckCommand({1, 3, kRight, kCodes, "src"}); }), "command: an unknown operation");
}

}  // namespace
}  // namespace m4q
