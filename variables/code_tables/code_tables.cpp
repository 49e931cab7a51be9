#include "variables/code_tables/code_tables.h"

#include <utility>

#include "base/reset_helpers.h"
#include "variables/code_tables/code_table.h"

namespace m4q {
namespace code_tables {

// The type object and the class-flag set are fetched anew for every setting
// and let go after it; each entry is stored before the next one is made.
Ref<hart::HartVariable> FillCodeTable(const CodeTable& table, const KernelRef& Kernel, const ModelRef& ComponentModel,
                                      Ref<hart::HartVariable>& Obj) {
  {
    const Ref<hart::HartVariableType> type = Obj->VarType();
    type->TypeCode(hart::HartTypeCode::TypeEnumerated);
  }
  {
    const Ref<hart::HartVariableType> type = Obj->VarType();
    type->Size(1);
  }
  {
    const Ref<hart::HartVariableType> type = Obj->VarType();
    type->EnumUpperBound(table.upper_bound);
  }
  for (const CodeEntry& row : table.entries) {
    const Ref<hart::HartEnumValue> entry = hart::New<hart::HartEnumValue>();
    entry->Value(row.code);
    entry->Description(row.description);
    entry->Help(row.help);
    const Ref<hart::HartVariableType> type = Obj->VarType();
    type->EnumValue(row.code, entry);
  }
  {
    Ref<hart::HartClassFlags> flags = Obj->Class();
    ResetClassFlags(Kernel, ComponentModel, flags);
  }
  {
    const Ref<hart::HartClassFlags> flags = Obj->Class();
    flags->Flag(hart::HartClassIndex::ClassLocal, true);
  }
  return Obj;
}

}  // namespace code_tables

#define M4Q_CODE_TABLE_VAR_ATTRS(item) M4Q_DEFINE_ROW_ATTRS(Var, item, code_tables::FillCodeTable, code_tables::item)
M4Q_CODE_TABLES(M4Q_CODE_TABLE_VAR_ATTRS)
#undef M4Q_CODE_TABLE_VAR_ATTRS

}  // namespace m4q
