// Name dispatch: exact names find their own item's routine, nothing else does.
#include "server/dispatch.h"

#include <gtest/gtest.h>

#include "server/item_lists.h"
#include "server/name_index.h"
#include "tests/support/test_host.h"

namespace m4q {
namespace {

// Methods of the tests' own, in a list of the same shape as a subsystem's,
// whose bodies tell that they ran and with what.
#define M4Q_PROBE_METHODS(X) X(probe_first) X(probe_second)

// The bodies are reached through plain function pointers and have no way to receive state from a
// test, so they leave their trace here. A test has to clear it before each run.
std::vector<std::string> probes_run;

// Records which body ran and the arguments it saw, for example "first probe_first", then the
// object's id, then -1, the numeric value of VARIANT_TRUE.
void Probe(std::string_view which, BStr& Name, Ref<hart::HartItem>& Obj, hart::VariantBool& InAbort) {
  probes_run.push_back(std::string(which) + " " + std::string(Name.view()) + " " + Obj->id() + " " +
                       std::to_string(InAbort));
  // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so finding it in the caller's flag proves that
  // the flag was passed by reference through the dispatch and not copied.
  InAbort = 7;  // the caller's own variable
}
// A method's table entry holds an attrs routine beside its body, so the probes need one of each
// although only the bodies are run here.
M4Q_UNBUILT_ATTRS(Method, probe_first)
M4Q_UNBUILT_ATTRS(Method, probe_second)
void MethodBody_probe_first(KernelRef, ModelRef, BStr& Name, Ref<hart::HartItem>& Obj, hart::VariantBool& InAbort) {
  Probe("first", Name, Obj, InAbort);
}
void MethodBody_probe_second(KernelRef, ModelRef, BStr& Name, Ref<hart::HartItem>& Obj, hart::VariantBool& InAbort) {
  Probe("second", Name, Obj, InAbort);
}
// Stands at namespace scope because DispatchBody takes the table as a template argument by
// reference, which requires an object with static storage.
constexpr ItemEntry<kinds::Method> kProbeMethods[] = {M4Q_PROBE_METHODS(M4Q_ENTRY_Method)};

using testing::TestHost;

// Compares addresses of entries, not names. If two entries had the same name, the lookup could
// return only one of them and the other would fail here.
template <const auto& Table>
void ExpectEveryNameFindsItsOwnEntry() {
  for (const auto& entry : Table) EXPECT_EQ(Lookup<Table>(BStr(entry.name)), &entry) << entry.name.text();
}

TEST(Dispatch, EveryNameOfEveryKindFindsItsOwnRoutine) {
  ExpectEveryNameFindsItsOwnEntry<kVariables>();
  ExpectEveryNameFindsItsOwnEntry<kCommands>();
  ExpectEveryNameFindsItsOwnEntry<kMenus>();
  ExpectEveryNameFindsItsOwnEntry<kMethods>();
  ExpectEveryNameFindsItsOwnEntry<kUnitRelations>();
  ExpectEveryNameFindsItsOwnEntry<kArrays>();
  ExpectEveryNameFindsItsOwnEntry<kCollections>();
}

// The test above shows that a name finds its entry; this one shows that the entry points to the
// right function, with samples from each kind. Methods are checked twice, for attrs and for body.
TEST(Dispatch, EntriesCarryTheRoutineNamedAfterTheirItem) {
  EXPECT_EQ(Lookup<kVariables>("units_code")->attrs, &VarAttrs_units_code);
  EXPECT_EQ(Lookup<kVariables>("mount_length")->attrs, &VarAttrs_mount_length);
  EXPECT_EQ(Lookup<kCommands>("write_write_protect_flag")->attrs, &CmdAttrs_write_write_protect_flag);
  EXPECT_EQ(Lookup<kMenus>("MENU_status_byte_0")->attrs, &MenuAttrs_MENU_status_byte_0);
  EXPECT_EQ(Lookup<kMethods>("self_test")->attrs, &MethodAttrs_self_test);
  EXPECT_EQ(Lookup<kMethods>("self_test")->body, &MethodBody_self_test);
  EXPECT_EQ(Lookup<kUnitRelations>("ambient_temp_relation")->attrs, &UnitRelationAttrs_ambient_temp_relation);
  EXPECT_EQ(Lookup<kArrays>("dynamic_variables")->attrs, &ArrayAttrs_dynamic_variables);
  EXPECT_EQ(Lookup<kCollections>("sensor_1_variables")->attrs, &CollectionAttrs_sensor_1_variables);
}

struct Miss {
  const char* why;
  // A BStr and not a char pointer, so that the null string can be listed as a case apart from the
  // empty one.
  BStr name;
};

// Near misses by case, blanks, length and kind must give nullptr. The menu case turns on letter
// case alone: MENU_status_byte_0 is in the table, menu_status_byte_0 is not.
TEST(Dispatch, OnlyTheExactNameMatches) {
  const Miss variable_misses[] = {
      {"first letter upper case", "Sensor1_digital_units"},
      {"all upper case", "SENSOR1_DIGITAL_UNITS"},
      {"trailing blank", "sensor1_digital_units "},
      {"leading blank", " tag"},
      {"empty", ""},
      {"null", BStr::Null()},
      {"a prefix", "sensor1_digital"},
      {"a command's name", "read_pv"},
      {"a collection's name", "sensor1_measurement"},
  };
  for (const auto& miss : variable_misses) EXPECT_EQ(Lookup<kVariables>(miss.name), nullptr) << miss.why;
  EXPECT_EQ(Lookup<kCommands>("tag"), nullptr);
  EXPECT_EQ(Lookup<kUnitRelations>("Sensor1_measurement_relation"), nullptr);
  EXPECT_EQ(Lookup<kMethods>("method_variable_remapping"), nullptr);
  EXPECT_EQ(Lookup<kMenus>("menu_status_byte_0"), nullptr);
}

TEST(Dispatch, AnUnknownNameComesBackUnchangedWithoutAnyHostCall) {
  TestHost t;
  const auto var = hart::MakeHostObject<hart::HartVariable>();
  var->set_value(Variant::I2(7));
  for (const BStr& name : {BStr("Units_code"), BStr("units_code "), BStr(""), BStr::Null(), BStr("read_pv")}) {
    Ref<hart::HartVariable> obj = var;
    // A copy, since the call takes the name by reference; comparing it with the original
    // afterwards shows that it was not altered.
    BStr n = name;
    Ref<hart::HartVariable> result;
    ASSERT_TRUE(t.dd().ComputeVarAttrs(t.kernel(), t.model(), n, obj, result).ok());
    EXPECT_TRUE(obj == var);
    EXPECT_TRUE(result == var);
    EXPECT_TRUE(n == name);
  }
  // Checked after all five names: a miss neither touches the host nor reports anything, and the
  // call still succeeds.
  EXPECT_TRUE(t.journal().calls().empty());
  EXPECT_TRUE(t.messages().empty());
}

TEST(Dispatch, AnUnknownNameWithNoObjectGivesNoObjectAndNoError) {
  TestHost t;
  Ref<hart::HartCommand> obj;
  // Starts with an object, so that an empty result shows the call passed on the empty obj and did
  // not just leave result alone.
  Ref<hart::HartCommand> result = hart::MakeHostObject<hart::HartCommand>();
  BStr name("no_such_command");
  EXPECT_TRUE(t.dd().ComputeCmdAttrs(t.kernel(), t.model(), name, obj, result).ok());
  EXPECT_FALSE(result);
}

TEST(Dispatch, AMatchingNameRunsItsRoutineOnTheHostsObject) {
  TestHost t;
  const auto var = hart::MakeHostObject<hart::HartVariable>();
  Ref<hart::HartVariable> obj = var;
  ASSERT_TRUE(t.ComputeVar("units_code", obj).ok());
  // The routine fills in the object it was given and does not put another in its place, so var
  // shows the new type.
  EXPECT_TRUE(obj == var);
  EXPECT_EQ(var->var_type()->state().type_code, hart::HartTypeCode::TypeEnumerated);
  EXPECT_FALSE(t.journal().calls().empty());
}

TEST(Dispatch, AMethodNameOutsideTheChainRunsNothingAndLeavesInAbort) {
  TestHost t;
  Ref<hart::HartItem> obj = hart::MakeHostObject<hart::HartMethod>();
  const Ref<hart::HartItem> before = obj;
  // Run with both values, because a dispatch that always stored one fixed value would pass with a
  // single one.
  for (const hart::VariantBool in_abort : {hart::VARIANT_FALSE, hart::VARIANT_TRUE}) {
    hart::VariantBool flag = in_abort;
    BStr name("Self_test");
    EXPECT_TRUE(t.dd().ExecuteMethodBody(t.kernel(), t.model(), name, obj, flag).ok());
    EXPECT_EQ(flag, in_abort);
    EXPECT_TRUE(obj == before);
  }
  EXPECT_TRUE(t.journal().calls().empty());
}

// Runs DispatchBody directly on the probe table, since the real bodies leave no such trace. A hit
// must run one body and change the flag; a miss must run none and leave it at VARIANT_TRUE.
TEST(Dispatch, AKnownMethodNameRunsItsOwnBodyWithTheCallersVariables) {
  TestHost t;
  KernelRef kernel = t.kernel();
  ModelRef model = t.model();
  Ref<hart::HartItem> obj = hart::MakeHostObject<hart::HartMethod>();
  const std::string id = obj->id();
  struct Case {
    BStr name;
    std::vector<std::string> run;
    hart::VariantBool in_abort_after;
  };
  // probe_second comes first, so a dispatch that always took the first entry fails at once. The
  // misses are a wrong case, a prefix common to both names, and null.
  const Case cases[] = {
      {"probe_second", {"second probe_second " + id + " -1"}, 7},
      {"probe_first", {"first probe_first " + id + " -1"}, 7},
      {"Probe_first", {}, hart::VARIANT_TRUE},
      {"probe_", {}, hart::VARIANT_TRUE},
      {BStr::Null(), {}, hart::VARIANT_TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.view()));
    probes_run.clear();
    // The cases are const and the dispatch needs a name it may change, hence the copy; the flag is
    // likewise set anew for each case.
    BStr name = c.name;
    hart::VariantBool in_abort = hart::VARIANT_TRUE;
    DispatchBody<kProbeMethods>(kernel, model, name, obj, in_abort);
    EXPECT_EQ(probes_run, c.run);
    EXPECT_EQ(in_abort, c.in_abort_after);
  }
}

}  // namespace
}  // namespace m4q
