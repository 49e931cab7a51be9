// The members of IDDDataModel that answer on their own or forward unchanged.
#include <gtest/gtest.h>

#include "tests/support/test_host.h"

namespace m4q {
namespace {

using testing::TestHost;

// Calls one entry point through a member pointer, so the same checks serve three functions that
// differ in object type. T has to be named by the caller, while Member is deduced. The object is
// also held in original, because obj is passed by reference and could be exchanged, and result
// starts empty so that a match proves it was assigned.
template <class T, class Member>
void ExpectGivenBackUnchanged(TestHost& t, Member member, const char* name) {
  const Ref<T> original = hart::MakeHostObject<T>();
  Ref<T> obj = original;
  Ref<T> result;
  BStr n(name);
  ASSERT_TRUE((t.dd().*member)(t.kernel(), t.model(), n, obj, result).ok()) << name;
  EXPECT_TRUE(obj == original) << name;
  EXPECT_TRUE(result == original) << name;
}

TEST(DataModel, TheThreeEmptyKindsGiveObjBackForEveryName) {
  TestHost t;
  for (const char* name : {"sensor1_measurement_relation", "units_code", "root_menu", "", "anything"}) {
    ExpectGivenBackUnchanged<hart::HartEditDisplay>(t, &hart::IDDDataModel::ComputeEditDisplayAttrs, name);
    ExpectGivenBackUnchanged<hart::HartRefreshRelation>(t, &hart::IDDDataModel::ComputeRefreshSpecifier, name);
    ExpectGivenBackUnchanged<hart::HartWriteAsOneRelation>(t, &hart::IDDDataModel::ComputeWriteAsOneSpecifier, name);
  }
  // Covers all fifteen calls of the loop, five names for three kinds: not one of them reached the
  // host.
  EXPECT_TRUE(t.journal().calls().empty());
}

TEST(DataModel, VarTypeAnswersExactlyAsVarAttrs) {
  TestHost t;
  const auto by_attrs = hart::MakeHostObject<hart::HartVariable>();
  const auto by_type = hart::MakeHostObject<hart::HartVariable>();
  Ref<hart::HartVariable> a = by_attrs;
  Ref<hart::HartVariable> b = by_type;
  Ref<hart::HartVariable> result_a;
  Ref<hart::HartVariable> result_b;
  BStr name("unique_device_type_code");
  ASSERT_TRUE(t.dd().ComputeVarAttrs(t.kernel(), t.model(), name, a, result_a).ok());
  // Taken between the two calls, so the total afterwards must be exactly double if ComputeVarType
  // makes as many host calls as ComputeVarAttrs did.
  const std::size_t calls_of_attrs = t.journal().calls().size();
  ASSERT_TRUE(t.dd().ComputeVarType(t.kernel(), t.model(), name, b, result_b).ok());
  EXPECT_EQ(t.journal().calls().size(), 2 * calls_of_attrs);
  EXPECT_TRUE(result_b == by_type);
  const auto& sa = by_attrs->var_type()->state();
  const auto& sb = by_type->var_type()->state();
  EXPECT_EQ(sa.type_code, sb.type_code);
  EXPECT_EQ(sa.enum_upper_bound, sb.enum_upper_bound);
  EXPECT_EQ(sa.enum_values.size(), sb.enum_values.size());
  EXPECT_EQ(testing::SetIndices(*by_attrs->class_flags()), testing::SetIndices(*by_type->class_flags()));
}

TEST(DataModel, CompilerAttrsAreANewEmptyCollectionEachTime) {
  TestHost t;
  Ref<hart::KeyedCollection> first;
  Ref<hart::KeyedCollection> second;
  ASSERT_TRUE(t.dd().GetCompilerAttrs(first).ok());
  ASSERT_TRUE(t.dd().GetCompilerAttrs(second).ok());
  // Both references are followed below, so an empty one has to end the test here.
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(first == second);
  EXPECT_TRUE(first->entries().empty());
  EXPECT_TRUE(second->entries().empty());
}

TEST(DataModel, ValidityIsTrueForEveryName) {
  TestHost t;
  for (const char* name : {"self_test", "units_code", "", "no_such_item"}) {
    BStr n(name);
    Ref<hart::HartMethod> method;
    Ref<hart::HartVariable> var;
    // Starts as false so that true can only come from the call, and is reset before the second one
    // for the same reason. Method and variable stay empty, which shows that the answer needs no
    // object.
    hart::VariantBool valid = hart::VARIANT_FALSE;
    EXPECT_TRUE(t.dd().ComputeMethodValidity(t.kernel(), t.model(), n, method, valid).ok());
    EXPECT_EQ(valid, hart::VARIANT_TRUE);
    valid = hart::VARIANT_FALSE;
    EXPECT_TRUE(t.dd().ComputeVarValidity(t.kernel(), t.model(), n, var, valid).ok());
    EXPECT_EQ(valid, hart::VARIANT_TRUE);
  }
}

// The injected failure strikes in the middle of the units_code routine. What var holds afterwards
// shows the order of its steps: type and size come before EnumUpperBound, the enum values after
// it, and nothing is rolled back.
TEST(DataModel, AnErrorInsideARoutineFailsTheCallAndObjKeepsWhatWasSetBefore) {
  TestHost t;
  t.journal().FailWhen(hart::Journal::Member("EnumUpperBound"));
  const auto var = hart::MakeHostObject<hart::HartVariable>();
  Ref<hart::HartVariable> obj = var;
  // Starts out filled, so that finding it empty later proves the failing call cleared it.
  Ref<hart::HartVariable> result = var;
  BStr name("units_code");
  const hart::Status status = t.dd().ComputeVarAttrs(t.kernel(), t.model(), name, obj, result);
  EXPECT_EQ(status.code, hart::E_FAIL);
  EXPECT_NE(status.text.find("EnumUpperBound"), std::string::npos);
  EXPECT_FALSE(result);
  EXPECT_TRUE(obj == var);
  EXPECT_EQ(var->var_type()->state().type_code, hart::HartTypeCode::TypeEnumerated);
  EXPECT_EQ(var->var_type()->state().size, 1);
  EXPECT_TRUE(var->var_type()->state().enum_values.empty());
}

// units_code is a known name, so its routine does run and meets the empty obj. The error is
// E_POINTER here, distinct from the E_FAIL of a failing host member. An unknown name with no
// object is no error at all.
TEST(DataModel, ACallOnAMissingObjectFailsTheCallInsteadOfCrashing) {
  TestHost t;
  Ref<hart::HartVariable> obj;
  Ref<hart::HartVariable> result;
  BStr name("units_code");
  const hart::Status status = t.dd().ComputeVarAttrs(t.kernel(), t.model(), name, obj, result);
  EXPECT_EQ(status.code, hart::E_POINTER);
  EXPECT_FALSE(result);
}

}  // namespace
}  // namespace m4q
