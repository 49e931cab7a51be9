// The 37 menus as the host finds them after a request: labels, entries in
// order, the qualifiers switched on in order, the entries that follow the
// primary variable with their messages, and what a failing request leaves.
//
// The host here is built by hand: a `dynamic_variables` array whose element
// 1 refers to whatever a test maps to the primary variable, and the
// collections and variables it may reach.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/journal.h"
#include "server/item_lists.h"
#include "tests/support/journal_text.h"
#include "tests/support/test_host.h"

namespace m4q {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Strings = std::vector<std::string>;

constexpr std::string_view kFile = testing::kDeviceSource;
constexpr std::string_view kNothing = "reference evaluates to Nothing";
// The trailing space belongs to the text: messages are compared whole, so trimming it would break
// the wrong-kind expectations.
constexpr std::string_view kWrongKind = "reference must evaluate to variables, menus, edit displays, or methods ";

// Pads the numbers as the reported messages do, the line to four places and the column to three:
// 4282 and 36 give ":4282, 36: ", with a blank before the 36.
std::string Message(int line, int column, std::string_view text) {
  char place[32];
  std::snprintf(place, sizeof place, ":%4d,%3d: ", line, column);
  return std::string(kFile) + place + std::string(text);
}

// The collection that primary_variable_code selects.
const std::map<int, std::string> kSelected = {
    {2, "sensor1_measurement"}, {1, "ambient_temperature"}, {250, "not_used_measurement"}};

// --- the host -------------------------------------------------------------------

using Members = std::vector<std::pair<std::string, std::string>>;  // member, target

// The hand-made host with dynamic_variables' element 1 wherever a test puts
// it, and requests for menus.
class MenuHost : public testing::TestHost {
 public:
  // dynamic_variables, its element 1 referring to the item of that name and
  // kind.
  void MapPrimaryVariable(std::string_view name, std::int32_t kind = hart::HartItemKind::Collection) {
    // A second call puts a new array under the same name. ARepeatedRequestFollowsTheNewMapping
    // depends on the host then finding the newer one.
    PlaceArray("dynamic_variables", {{1, name, kind}});
  }
  // dynamic_variables with no element 1.
  void NoPrimaryVariable() { PlaceArray("dynamic_variables", {{2, "sensor1_measurement"}}); }
  // A collection whose members refer to items of that kind, each placed.
  void AddCollection(std::string_view name, const Members& members, std::int32_t kind) {
    // Two members may share a target, as with read_pv in ReadInFull; the target is then placed
    // once for each member, under the same name and kind.
    std::vector<Member> list;
    for (const auto& [member, target] : members) {
      list.push_back({member, target, kind});
      PlaceItem(target, kind);
    }
    PlaceCollection(name, list);
  }
  // The name of the item that the collection's member refers to, "" when it
  // has no such member.
  std::string Target(std::string_view collection, std::string_view member) {
    // The collection must have been placed before, because the result of the cast is used without
    // a test. The first member of the given name wins.
    const auto c = hart::TryAs<hart::HartCollection>(host().Find(collection, hart::HartItemKind::Collection));
    for (const auto& m : c->members()->elements()) {
      if (m->name() == member) return std::string((*m->reference())->name());
    }
    return "";
  }

  // One request for the menu's attributes, on the menu object given.
  hart::Status Request(std::string_view menu, Ref<hart::HartMenu>& obj) {
    // The separate result is dropped here. The tests look at the menu through obj, which the
    // request fills in place.
    BStr name(menu);
    Ref<hart::HartMenu> result;
    return description()->ComputeMenuAttrs(kernel(), model(), name, obj, result);
  }
  // One request on a new menu object, with an empty journal and sink.
  Ref<hart::HartMenu> Fresh(std::string_view menu, hart::Status* status = nullptr) {
    // The object is made before Forget, so the journal starts with the request's own first call.
    // HostCallsInOrder compares the journal from its first line and needs that.
    auto obj = NewMenu(menu);
    Forget();
    const hart::Status s = Request(menu, obj);
    // A caller that passes status takes over the check. Otherwise a failed request is recorded as
    // a test failure, but the menu is still returned and the calling test goes on.
    if (status) {
      *status = s;
    } else {
      EXPECT_TRUE(s.ok()) << menu << ": " << s.text;
    }
    return obj;
  }
  static Ref<hart::HartMenu> NewMenu(std::string_view menu) {
    return testing::MakeItem<hart::HartMenu>(menu, hart::HartItemKind::Menu);
  }

 private:
  void PlaceItem(std::string_view name, std::int32_t kind) {
    // Place needs the C++ type at compile time while the kind is known only at run time, hence one
    // case per kind. Kinds without a case, such as a menu, end in a test failure. FAIL returns
    // from the function without a value, so this has to stay a void function.
    switch (kind) {
      case hart::HartItemKind::Variable: Place<hart::HartVariable>(name, kind); break;
      case hart::HartItemKind::Command: Place<hart::HartCommand>(name, kind); break;
      case hart::HartItemKind::EditDisplay: Place<hart::HartEditDisplay>(name, kind); break;
      case hart::HartItemKind::UnitRelation: Place<hart::HartRelation>(name, kind); break;
      case hart::HartItemKind::Array: Place<hart::HartArray>(name, kind); break;
      case hart::HartItemKind::Collection: Place<hart::HartCollection>(name, kind); break;
      default: FAIL() << "no item of kind " << kind;
    }
  }
};

// The entries' references as "name" (kind variable), "menu name" or "method
// name" for other kinds, "Nothing" for a reference set to Nothing.
Strings References(const Ref<hart::HartMenu>& menu) {
  Strings out;
  // A menu whose list was never set gives no entries, where the loop below would go through a null
  // list.
  if (!menu->items()) return out;
  for (const auto& entry : menu->items()->elements()) {
    // A reference that was set to Nothing and one that was never set both read as null; this flag
    // tells them apart, so "Nothing" below stands for an assignment that did take place.
    EXPECT_TRUE(entry->reference_set());
    const auto& ref = entry->reference();
    if (!ref) {
      out.emplace_back("Nothing");
    } else if (ref->kind() == hart::HartItemKind::Variable) {
      out.emplace_back(ref->name());
    } else {
      // Other kinds are written with their number, not a word: a menu comes out as "2
      // device_setup", an edit display as "3 odd_DIGITAL_VALUE". Expected lists have to use the
      // same form.
      out.push_back(std::to_string(ref->kind()) + " " + std::string(ref->name()));
    }
  }
  return out;
}

// The qualifiers switched on per entry, in the order of the journal.
std::map<std::string, Strings> QualifierCalls(const hart::Journal& journal) {
  // Keyed by the journal's target, which equals the id() of the entry, so callers can join the
  // calls to the entries of a menu. An entry with no qualifier call has no key here.
  std::map<std::string, Strings> out;
  for (const auto& call : journal.calls()) {
    if (call.member != "Qualifier") continue;
    EXPECT_EQ(call.kind, hart::CallKind::Put);
    // Argument 0 is the number of the qualifier and argument 1 its new value as text. A qualifier
    // put to anything but True fails here, though it is still listed below.
    EXPECT_EQ(call.args.at(1), "True") << "a qualifier switched off";
    out[call.target].push_back(call.args.at(0) == "0" ? "display value" : "read only");
  }
  return out;
}

// --- every menu -----------------------------------------------------------------

struct MenuCase {
  const char* name;
  // The whole label as one string with its language parts; it is compared without being split.
  const char* label;
  // "variable NAME", "menu NAME", "method NAME" or "PV.MEMBER LINE,COLUMN",
  // then ": " and the qualifiers in the order switched on, where any.
  Strings entries;
};

void PrintTo(const MenuCase& menu, std::ostream* out) { *out << menu.name; }

// The suffix starts with ": " because the tests below search for the colon to part an item's name
// from its qualifiers. Within a suffix the order counts too: it is the order of the Qualifier
// calls in the journal.
constexpr const char* kDV = ": display value";
constexpr const char* kDVRO = ": display value, read only";
constexpr const char* kRO = ": read only";

std::string E(const char* what, const char* qualifiers = "") { return std::string(what) + qualifiers; }

// The table is a local static, built at the first call, so the references that GetParam and
// MenuNamed users hold stay good while the tests run. Its order must be that of kMenus, which
// CoversTheRegisteredMenusAndNamesRegisteredItems compares one by one. An entry such as
// "PV.DIGITAL_VALUE 4282,36" names the member looked up and the line and column that its messages
// carry.
const std::vector<MenuCase>& AllMenus() {
  static const std::vector<MenuCase> menus = {
      {"upload_variables",
       "write_variables",
       {"variable sensor1_digital_units", "variable sensor1_lower_range_value", "variable sensor1_upper_range_value",
        "variable sensor1_damping_value", "variable electronics_temperature_digital_units", "variable high_alarm_value",
        "variable low_alarm_value", "variable high_sat_value", "variable low_sat_value",
        "variable a_to_d_conversion_info", "variable tag", "variable descriptor", "variable date", "variable message"}},
      {"hart_output",
       "HART output|fr|Sortie HART|de|HART Ausgang|kt|.b.HART .e.syuturyoku",
       {E("variable polling_address", kDV)}},
      {"root_menu",
       "Online|fr|Exploitation|de|Online|kt|onnrainn",
       {"menu device_setup", E("variable primary_variable_code", kDVRO), E("PV.DIGITAL_VALUE 4282,36", kDVRO),
        E("PV.ANALOG_VALUE 4283,36", kDVRO), E("PV.PERCENT_RANGE 4284,36", kDVRO),
        E("PV.LOWER_RANGE_VALUE 4285,36", kDV), E("PV.UPPER_RANGE_VALUE 4286,36", kDV)}},
      {"hot_key",
       "Hot key|fr|Touche rapide|de|Blitztaste|kt|holtutoki-",
       {E("PV.DIGITAL_UNITS 4303,36", kDV), E("PV.DAMPING_VALUE 4304,36", kDV), E("PV.LOWER_RANGE_VALUE 4305,36", kDV),
        E("PV.UPPER_RANGE_VALUE 4306,36", kDV), E("PV.LOWER_SENSOR_LIMIT 4307,36", kDVRO),
        E("PV.UPPER_SENSOR_LIMIT 4308,36", kDVRO)}},
      {"device_setup",
       "Device setup|fr|Config. instrument|de|Geräte Einstellng|kt|debaisu seltutoaltupu",
       {"menu process_variables", "menu diag_service", "menu basic_setup", "menu review"}},
      {"process_variables",
       "Process variables|fr|Variables procédé|de|Prozeßvariablen|kt|purosesu bariaburu",
       {"menu MENU_xmtr_vars_single", E("variable primary_variable_code", kDVRO), E("PV.DIGITAL_VALUE 4336,36", kDVRO),
        E("PV.ANALOG_VALUE 4337,36", kDVRO), E("PV.PERCENT_RANGE 4338,36", kDVRO),
        E("PV.LOWER_RANGE_VALUE 4339,36", kDVRO), E("PV.UPPER_RANGE_VALUE 4340,36", kDVRO),
        E("PV.LOWER_SENSOR_LIMIT 4341,36", kDVRO), E("PV.UPPER_SENSOR_LIMIT 4342,36", kDVRO),
        E("PV.DAMPING_VALUE 4343,36", kDVRO)}},
      {"diag_service",
       "Diag/Service|fr|Diag. et réglages|de|Diagnose/Service|kt|zikosinndann/sa-bisu",
       {"menu test_device", "menu MENU_calibration_single", E("variable write_protect", kDV)}},
      {"test_device",
       "Test device|fr|Test instrument|de|Gerät testen|kt|tesuto debaisu",
       {"method loop_test", "method self_test", "method master_reset", "menu status_display"}},
      {"status_display",
       "Status|fr|Etat|de|Zustand|kt|sute-tasu",
       {E("menu MENU_status_byte_0", kRO), E("menu MENU_status_byte_1", kRO), E("menu MENU_status_byte_2", kRO),
        E("menu MENU_status_byte_3", kRO), E("menu MENU_status_byte_4", kRO)}},
      {"basic_setup",
       "Configuration",
       {"menu MENU_sensors_single", "menu output_conditioning", "menu device_info", "menu MENU_measurement_filtering"}},
      {"output_conditioning",
       "Dev Output Config",
       {"menu MENU_range_values", "menu MENU_alarm_config", "menu hart_output"}},
      {"device_info",
       "Device information|fr|Infos instrument|de|Geräteinformation|kt|debaisu zyouhou",
       {E("variable tag", kDV), E("variable date", kDV), E("variable descriptor", kDV), E("variable message", kDV),
        E("variable final_assembly_number", kDV)}},
      {"review",
       "Review|fr|Visualisation|de|Ueberblick|kt|rebyu-",
       {"menu MENU_revisions_review", "menu MENU_sensors_review_single", "menu MENU_device_outputs_review",
        E("menu MENU_device_info_review", kRO), E("menu MENU_measurement_filtering_review", kRO)}},
      {"MENU_xmtr_vars_single",
       "Transmitter Vars",
       {E("variable sensor1_digital_value", kDVRO), E("variable electronics_temperature_digital_value", kDVRO)}},
      {"MENU_calibration_single",
       "Calibration|fr|Etalonnage|de|Einstellung|kt|kyaribure-syonn",
       {E("variable calibrator_mode", kDV), "method dac_trim", "method scaled_dac_trim"}},
      {"MENU_range_values",
       "PV Range Values",
       {E("PV.LOWER_RANGE_VALUE 4522,30", kDV), E("PV.UPPER_RANGE_VALUE 4523,30", kDV),
        E("PV.DAMPING_VALUE 4524,30", kDV), E("PV.DIGITAL_UNITS 4525,30", kDV),
        E("PV.LOWER_SENSOR_LIMIT 4526,30", kDVRO), E("PV.UPPER_SENSOR_LIMIT 4527,30", kDVRO),
        E("PV.MINIMUM_SPAN 4528,30", kDVRO)}},
      {"MENU_alarm_config",
       "Alarm/Saturation",
       {E("variable ma_analog_output_1_alarm_select", kDV), E("variable low_alarm_value", kDV),
        E("variable high_alarm_value", kDV), E("variable low_sat_value", kDV), E("variable high_sat_value", kDV)}},
      {"MENU_sensors_single",
       "Sensor Config",
       {"menu MENU_sensor_1_config", "menu MENU_electronics_temperature_sensor_block"}},
      {"MENU_measurement_filtering",
       "Measuremnt Fltring",
       {E("variable a_to_d_conversion_info", kDV), E("variable calibrator_mode", kDV)}},
      {"MENU_sensor_1_config", "Sensor 1", {"menu MENU_sensor_1_setup", E("variable sensor1_serial_number", kDV)}},
      {"MENU_sensor_1_setup",
       "Snsr 1 Setup",
       {E("variable sensor_1_two_wire_offset", kDV), E("variable sensor1_digital_units", kDV),
        E("variable sensor1_damping_value", kDV), E("variable sensor1_lower_sensor_limit", kDV),
        E("variable sensor1_upper_sensor_limit", kDV)}},
      {"MENU_electronics_temperature_sensor_block",
       "Terminal Temp",
       {E("variable electronics_temperature_digital_units", kDV),
        E("variable electronics_temperature_damping_value", kDVRO),
        E("variable electronics_temperature_lower_sensor_limit", kDV),
        E("variable electronics_temperature_upper_sensor_limit", kDV)}},
      {"MENU_device_info_review",
       "Device information|fr|Infos instrument|de|Geräteinformation|kt|debaisu zyouhou",
       {E("variable write_protect", kDVRO), E("variable device_id", kDVRO), E("variable final_assembly_number", kDVRO),
        E("variable tag", kDVRO), E("variable date", kDVRO), E("variable descriptor", kDVRO),
        E("variable message", kDVRO), E("variable manufacturer_id", kDVRO),
        E("variable private_label_distributor", kDVRO), E("variable absolute_accuracy", kDVRO),
        E("variable approval_versions", kDVRO), E("variable protection_fitting", kDVRO),
        E("variable issue_date", kDVRO), E("variable trans_model", kDVRO), E("variable mount_length", kDVRO)}},
      {"MENU_revisions_review",
       "Revision #'s|fr|Indices rév.|de|Revisionsnummern|kt|rebizyonn #'.b.s.e.",
       {E("variable universal_revision", kDVRO), E("variable transmitter_revision", kDVRO),
        E("variable software_revision", kDVRO), E("variable hardware_revision", kDVRO)}},
      {"MENU_device_outputs_review",
       "Dev Outputs Review",
       {E("menu MENU_primary_variable_review", kRO), "menu MENU_alarm_values_review",
        E("menu MENU_hart_output_review", kRO)}},
      {"MENU_primary_variable_review",
       "Primary Variable",
       {E("variable primary_variable_code", kDVRO), E("PV.DAMPING_VALUE 4686,30", kDVRO),
        E("PV.LOWER_RANGE_VALUE 4687,30", kDVRO), E("PV.UPPER_RANGE_VALUE 4688,30", kDVRO),
        E("PV.LOWER_SENSOR_LIMIT 4689,30", kDVRO), E("PV.UPPER_SENSOR_LIMIT 4690,30", kDVRO),
        E("PV.MINIMUM_SPAN 4691,30", kDVRO)}},
      {"MENU_alarm_values_review",
       "Alarm/Sat. Review",
       {E("variable ma_analog_output_1_alarm_select", kDVRO), E("variable low_alarm_value", kDVRO),
        E("variable high_alarm_value", kDVRO), E("variable low_sat_value", kDVRO),
        E("variable high_sat_value", kDVRO)}},
      {"MENU_hart_output_review",
       "HART output|fr|Sortie HART|de|HART Ausgang|kt|.b.HART .e.syuturyoku",
       {E("variable polling_address", kDVRO), E("variable request_preambles", kDVRO),
        E("variable physical_signaling_code", kDVRO)}},
      {"MENU_sensors_review_single",
       "Sensor Review",
       {E("menu MENU_snsr_1_review", kRO), E("menu MENU_term_temp_review", kRO)}},
      {"MENU_snsr_1_review",
       "Sensor 1",
       {E("variable sensor_1_type", kDVRO), E("variable sensor_1_connection", kDVRO),
        E("variable sensor1_serial_number", kDVRO), E("variable sensor1_damping_value", kDVRO),
        E("variable sensor_1_two_wire_offset", kDVRO), E("variable sensor1_lower_sensor_limit", kDVRO),
        E("variable sensor1_upper_sensor_limit", kDVRO)}},
      {"MENU_term_temp_review",
       "Termnl Temp",
       {E("variable electronics_temperature_digital_units", kDVRO),
        E("variable electronics_temperature_damping_value", kDVRO),
        E("variable electronics_temperature_lower_sensor_limit", kDVRO),
        E("variable electronics_temperature_upper_sensor_limit", kDVRO)}},
      {"MENU_measurement_filtering_review",
       "Measuremnt Fltring",
       {E("variable a_to_d_conversion_info", kDVRO), E("variable calibrator_mode", kDVRO)}},
      {"MENU_status_byte_0", "Micro Board", {E("variable xmtr_specific_status_0", kDVRO)}},
      {"MENU_status_byte_1", "A/D ASIC", {E("variable xmtr_specific_status_1", kDVRO)}},
      {"MENU_status_byte_2", "Operation", {E("variable xmtr_specific_status_2", kDVRO)}},
      {"MENU_status_byte_3", "Summary Byte", {E("variable xmtr_specific_status_3", kDVRO)}},
      {"MENU_status_byte_4", "Sensor Info", {E("variable xmtr_specific_status_4", kDVRO)}},
  };
  return menus;
}

// A menu's entries in the notation of MenuCase, read from the host after a
// request in which every primary-variable entry fails once with the Nothing
// message: its member from the journal's member lookup, its position from
// its message.
Strings Entries(const Ref<hart::HartMenu>& menu, const hart::Journal& journal, const Strings& messages) {
  // Takes the member from a line that ends like GetCollectionMember(HartCollection#11,
  // BSTR:"DIGITAL_VALUE"). The raw string needs its own delimiter because the pattern holds a
  // closing parenthesis followed by a quote, which would end a plain raw string early.
  static const std::regex member_lookup(R"re(GetCollectionMember\(.*, BSTR:"(\w+)"\)$)re");
  // The \s* parts swallow the padding of the numbers, so ":4282, 36: " yields "4282" and "36", the
  // unpadded form used in the table.
  static const std::regex position(R"(^(.*):\s*(\d+),\s*(\d+): reference evaluates to Nothing$)");
  Strings members;
  for (const auto& line : journal.lines()) {
    std::smatch m;
    if (std::regex_search(line, m, member_lookup)) members.push_back(m[1]);
  }
  auto qualifiers = QualifierCalls(journal);
  Strings out;
  // Counts the entries without a reference met so far and indexes both members and messages. The
  // pairing holds because each of these entries makes one member lookup and reports one message,
  // in menu order; a mapping that resolves members or reports twice would shift it.
  std::size_t mapped = 0;
  for (const auto& entry : menu->items()->elements()) {
    std::string text;
    // With the empty collection behind element 1, a null reference is what marks a
    // primary-variable entry; the other entries carry a fixed item.
    if (const auto& ref = entry->reference()) {
      const std::int32_t kind = ref->kind();
      text = kind == hart::HartItemKind::Variable ? "variable "
             : kind == hart::HartItemKind::Menu   ? "menu "
             : kind == hart::HartItemKind::Method ? "method "
                                                  : "kind " + std::to_string(kind) + " ";
      text += ref->name();
    } else {
      std::smatch m;
      // Too few messages give an empty string here, so the test fails with a readable "?" in the
      // entry and does not read past the end. The string is a named local because the match keeps
      // iterators into it.
      const std::string message = mapped < messages.size() ? messages[mapped] : "";
      const bool matched = std::regex_match(message, m, position);
      EXPECT_TRUE(matched) << message;
      if (matched) {
        EXPECT_EQ(m[1].str(), kFile);
      }
      text = "PV." + (mapped < members.size() ? members[mapped] : "?") + " " +
             (matched ? m[2].str() + "," + m[3].str() : "?");
      ++mapped;
    }
    // operator[] adds an empty list for an entry without qualifier calls, which then gets no
    // suffix; this is why the map is not const.
    const Strings& q = qualifiers[entry->id()];
    // The first qualifier follows ": " and the later ones ", ", as in "variable tag: display
    // value, read only".
    for (std::size_t i = 0; i < q.size(); ++i) text += (i ? ", " : ": ") + q[i];
    out.push_back(text);
  }
  // Catches messages left over after the last entry, which the loop alone would not notice.
  EXPECT_EQ(mapped, messages.size()) << "one message for each primary-variable entry";
  return out;
}

// A host in which element 1 of dynamic_variables is a collection without
// members: every primary-variable entry reports its Nothing message once.
class EveryMenu : public ::testing::TestWithParam<MenuCase> {
 protected:
  EveryMenu() {
    // An empty collection lets the lookup of element 1 succeed and each member lookup miss. That
    // costs one message per entry; a missing element 1 would cost two and break the pairing in
    // Entries.
    host_.PlaceCollection("no_members", {});
    host_.MapPrimaryVariable("no_members");
  }
  MenuHost host_;
};

TEST_P(EveryMenu, LabelEntriesAndQualifiersInOrder) {
  const MenuCase& expected = GetParam();
  const auto menu = host_.Fresh(expected.name);
  EXPECT_EQ(menu->label(), expected.label);
  // Entries reads through the list, so the test has to stop here when there is none.
  ASSERT_TRUE(menu->items());
  EXPECT_THAT(Entries(menu, host_.journal(), host_.messages()), ElementsAreArray(expected.entries));

  // Asked again on the same object, the menu holds its entries once.
  auto again = menu;
  // The request gets a second handle to the object. If it put another object into that handle, the
  // comparison with menu would show it.
  ASSERT_TRUE(host_.Request(expected.name, again).ok());
  EXPECT_EQ(again, menu);
  // Entries appended to the old list would double the count: root_menu would show 14 instead of 7.
  EXPECT_EQ(menu->items()->elements().size(), expected.entries.size());
}

// The name generator returns the menu's name as it is, so names in the table must be unique and
// hold letters, digits and underscores, as GoogleTest requires of test names.
INSTANTIATE_TEST_SUITE_P(Menus, EveryMenu, ::testing::ValuesIn(AllMenus()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EveryMenuTogether, CoversTheRegisteredMenusAndNamesRegisteredItems) {
  std::vector<std::string_view> registered;
  for (const auto& menu : kMenus) registered.push_back(menu.name);
  std::vector<std::string_view> tested;
  for (const auto& menu : AllMenus()) tested.push_back(menu.name);
  // Compares names and order, so a menu that is registered but not in the table fails here, as
  // does one that is in the table but not registered.
  EXPECT_THAT(tested, ElementsAreArray(registered));

  const auto names = [](const auto& table) {
    std::set<std::string> out;
    for (const auto& item : table) out.emplace(item.name);
    return out;
  };
  const std::map<std::string, std::set<std::string>> items = {
      {"variable", names(kVariables)}, {"menu", names(kMenus)}, {"method", names(kMethods)}};
  for (const auto& menu : AllMenus()) {
    for (const auto& entry : menu.entries) {
      const auto space = entry.find(' ');
      const std::string kind = entry.substr(0, space);
      // These entries name a member and a position, not an item, and "PV.…" is no key of items, so
      // at() below would throw for them.
      if (kind.starts_with("PV.")) continue;
      // In "variable tag: display value" the space is at 8 and the colon at 12, so 3 characters
      // from position 9 give "tag". Without a colon, find returns npos; the count is then huge and
      // substr stops at the end of the string.
      const std::string name = entry.substr(space + 1, entry.find(':') - space - 1);
      EXPECT_TRUE(items.at(kind).contains(name)) << menu.name << ": " << entry;
    }
  }
}

TEST(EveryMenuTogether, WholeSetFigures) {
  MenuHost host;
  host.PlaceCollection("no_members", {});
  host.MapPrimaryVariable("no_members");
  std::map<std::string, int> qualifiers;
  std::map<std::string, int> kinds;
  int entries = 0;
  // Walks the registered menus and reads what the host holds, not the expected table, so these
  // totals check the requests independently of AllMenus.
  for (const auto& menu : kMenus) {
    const auto obj = host.Fresh(menu.name);
    // Fetched anew for each menu, because Fresh empties the journal before its request.
    auto calls = QualifierCalls(host.journal());
    for (const auto& entry : obj->items()->elements()) {
      ++entries;
      std::string q;
      for (const auto& name : calls[entry->id()]) q += (q.empty() ? "" : ", ") + name;
      ++qualifiers[q.empty() ? "none" : q];
      const auto& ref = entry->reference();
      // A null reference counts as mapped, kind 0 as variable and kind 2 as menu. Whatever remains
      // counts as method, so an entry of some further kind would show up as a wrong method figure.
      ++kinds[!ref ? "mapped" : ref->kind() == 0 ? "variable" : ref->kind() == 2 ? "menu" : "method"];
    }
  }
  EXPECT_EQ(entries, 160);
  // Both breakdowns add up to the total: 42 + 34 + 73 + 11 = 160 and 89 + 34 + 5 + 32 = 160. The
  // 32 mapped entries are 5 of root_menu, 6 of hot_key, 8 of process_variables, 7 of
  // MENU_range_values and 6 of MENU_primary_variable_review. A changed menu needs its figures
  // changed here as well.
  EXPECT_EQ(qualifiers, (std::map<std::string, int>{
                            {"none", 42}, {"display value", 34}, {"display value, read only", 73}, {"read only", 11}}));
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"variable", 89}, {"menu", 34}, {"method", 5}, {"mapped", 32}}));
}

// --- the primary-variable entries -------------------------------------------------

// A primary-variable entry of a menu: its place, member and position.
struct Mapped {
  // Zero-based index among all entries of the menu, fixed ones included: DIGITAL_VALUE of
  // root_menu has place 2.
  std::size_t place;
  std::string member;
  int line, column;
};

std::vector<Mapped> MappedEntries(const MenuCase& menu) {
  // Anchored at the start only, so a qualifier suffix is ignored: the third entry of root_menu
  // becomes {2, "DIGITAL_VALUE", 4282, 36}. The result is in ascending order of place, which
  // ReferencesAndMessagesInOrder relies on when it inserts.
  static const std::regex pv(R"(^PV\.(\w+) (\d+),(\d+))");
  std::vector<Mapped> out;
  for (std::size_t i = 0; i < menu.entries.size(); ++i) {
    std::smatch m;
    if (std::regex_search(menu.entries[i], m, pv)) out.push_back({i, m[1], std::stoi(m[2]), std::stoi(m[3])});
  }
  return out;
}

const MenuCase& MenuNamed(std::string_view name) {
  const auto& all = AllMenus();
  // The name must be one of the table's, as the result of the search is used without a test for a
  // miss.
  return *std::find_if(all.begin(), all.end(), [&](const MenuCase& m) { return m.name == name; });
}

// Each menu named here needs at least one "PV." entry, because MissingArray takes the first of its
// mapped entries. A menu that gains its first such entry in the table belongs here too.
const char* const kMappedMenus[] = {"root_menu", "hot_key", "process_variables", "MENU_range_values",
                                    "MENU_primary_variable_review"};

// What element 1 of dynamic_variables refers to.
struct Mapping {
  const char* name;
  // A code's collection; else a collection whose members all refer to
  // items of `member_kind`; else (both unset) no element 1 at all.
  int code = 0;
  // Unset is -1 and not 0, because 0 is the kind of a variable.
  std::int32_t member_kind = -1;
};

void PrintTo(const Mapping& mapping, std::ostream* out) { *out << mapping.name; }

const Mapping kMappings[] = {
    {"code_2", 2},
    {"code_1", 1},
    {"code_250", 250},
    {"no_element", 0},
    {"member_of_kind_command", 0, hart::HartItemKind::Command},
    {"member_of_kind_unit_relation", 0, hart::HartItemKind::UnitRelation},
    {"member_of_kind_array", 0, hart::HartItemKind::Array},
    {"member_of_kind_collection", 0, hart::HartItemKind::Collection},
    {"member_of_kind_edit_display", 0, hart::HartItemKind::EditDisplay},
};

// Has to hold each member that the "PV." entries of the five menus use. A name left out would be
// missing from odd_measurement and give the Nothing message where the test expects the one for a
// wrong kind.
constexpr const char* kAllMembers[] = {
    "DIGITAL_VALUE",      "ANALOG_VALUE",       "PERCENT_RANGE", "LOWER_RANGE_VALUE", "UPPER_RANGE_VALUE",
    "LOWER_SENSOR_LIMIT", "UPPER_SENSOR_LIMIT", "DAMPING_VALUE", "DIGITAL_UNITS",     "MINIMUM_SPAN"};

class PrimaryVariableEntries : public ::testing::TestWithParam<std::tuple<const char*, Mapping>> {
 protected:
  void SetUp() override {
    const Mapping& mapping = std::get<1>(GetParam());
    // Places the collections that kSelected names. Both the mapping below and the later call of
    // Target need them on the host.
    host_.PlaceMeasurements();
    if (mapping.code != 0) {
      host_.MapPrimaryVariable(kSelected.at(mapping.code));
    } else if (mapping.member_kind >= 0) {
      Members members;
      // Each member gets a target of its own, such as odd_DIGITAL_VALUE, so a reference taken from
      // the wrong member is visible in the edit display case.
      for (const char* member : kAllMembers) members.emplace_back(member, std::string("odd_") + member);
      host_.AddCollection("odd_measurement", members, mapping.member_kind);
      host_.MapPrimaryVariable("odd_measurement");
    } else {
      host_.NoPrimaryVariable();
    }
  }
  MenuHost host_;
};

TEST_P(PrimaryVariableEntries, ReferencesAndMessagesInOrder) {
  const auto& [name, mapping] = GetParam();
  const MenuCase& menu = MenuNamed(name);
  const auto obj = host_.Fresh(name);

  // Expected: the fixed entries as they stand; each primary-variable entry
  // as the mapping resolves it, with its messages.
  Strings references;
  for (const auto& entry : menu.entries) {
    // Only the fixed entries go in at first; the second loop inserts the others at their places.
    if (entry.starts_with("PV.")) continue;
    const auto space = entry.find(' ');
    const std::string kind = entry.substr(0, space);
    const std::string item = entry.substr(space + 1, entry.find(':') - space - 1);
    // The numbers match what References writes for kinds other than variable: 2 for a menu, 4 for
    // a method.
    references.push_back(kind == "variable" ? item : (kind == "menu" ? "2 " : "4 ") + item);
  }
  Strings messages;
  for (const Mapped& m : MappedEntries(menu)) {
    std::string reference = "Nothing";
    if (mapping.code != 0) {
      // The expected target is read from the placed collection itself. An empty answer means the
      // collection lacks the member: the entry keeps Nothing and reports once.
      reference = host_.Target(kSelected.at(mapping.code), m.member);
      if (reference.empty()) {
        reference = "Nothing";
        messages.push_back(Message(m.line, m.column, kNothing));
      }
    } else if (mapping.member_kind == hart::HartItemKind::EditDisplay) {
      // An edit display is among the kinds an entry may refer to, so it is kept and nothing is
      // reported.
      reference = "3 odd_" + m.member;
    } else if (mapping.member_kind >= 0) {
      // Member found but of a kind that an entry may not refer to: one message, and the reference
      // stays Nothing.
      messages.push_back(Message(m.line, m.column, kWrongKind));
    } else {
      // Without element 1 the same message comes twice for the entry, both times with the same
      // position.
      messages.push_back(Message(m.line, m.column, kNothing));
      messages.push_back(Message(m.line, m.column, kNothing));
    }
    // Inserting in ascending order makes each place exact. For root_menu the list starts with the
    // two fixed entries; place 2 goes to its end, then place 3, and so on. For a place inside the
    // list, the later entries move back by one.
    references.insert(references.begin() + static_cast<std::ptrdiff_t>(m.place), reference);
  }
  EXPECT_THAT(References(obj), ElementsAreArray(references));
  EXPECT_THAT(host_.messages(), ElementsAreArray(messages));

  // Whatever was reported, every entry keeps its qualifiers.
  const auto qualifiers = QualifierCalls(host_.journal());
  for (std::size_t i = 0; i < menu.entries.size(); ++i) {
    const auto colon = menu.entries[i].find(": ");
    // Skips the two characters of ": ". An entry without them expects no qualifier at all, which
    // matches an entry that is absent from the map.
    const std::string expected = colon == std::string::npos ? "" : menu.entries[i].substr(colon + 2);
    std::string actual;
    if (const auto it = qualifiers.find(obj->items()->elements()[i]->id()); it != qualifiers.end()) {
      for (const auto& q : it->second) actual += (actual.empty() ? "" : ", ") + q;
    }
    EXPECT_EQ(actual, expected) << "entry " << i + 1;
  }
}

// Pairs each of the 5 menus with each of the 9 mappings, 45 tests in all, with names such as
// hot_key_code_250.
INSTANTIATE_TEST_SUITE_P(Menus, PrimaryVariableEntries,
                         ::testing::Combine(::testing::ValuesIn(kMappedMenus), ::testing::ValuesIn(kMappings)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

TEST(PrimaryVariableMessages, ReadInFull) {
  MenuHost host;
  host.PlaceMeasurements();
  host.NoPrimaryVariable();
  host.Fresh("root_menu");
  // Written out rather than built with Message, so a mistake in that helper or in kFile cannot
  // pass unnoticed. In a raw string the doubled backslashes are two characters each: the message
  // itself contains them doubled.
  EXPECT_EQ(host.messages().at(0),
            R"(..\\..\\Divisions\\stallard_measurement\\temperature\\hart\\M4Q\\0101\\src\\M4Q_51x:4282, 36: )"
            "reference evaluates to Nothing");

  // Two members are enough, because only message 0 is read: the first mapped entry of
  // process_variables is DIGITAL_VALUE and that of MENU_primary_variable_review is DAMPING_VALUE.
  host.AddCollection("commands", {{"DIGITAL_VALUE", "read_pv"}, {"DAMPING_VALUE", "read_pv"}},
                     hart::HartItemKind::Command);
  host.MapPrimaryVariable("commands");
  host.Fresh("process_variables");
  EXPECT_EQ(host.messages().at(0),
            R"(..\\..\\Divisions\\stallard_measurement\\temperature\\hart\\M4Q\\0101\\src\\M4Q_51x:4336, 36: )"
            "reference must evaluate to variables, menus, edit displays, or methods ");
  // The mapping from before still holds; Fresh has emptied the sink, so message 0 is now this
  // menu's.
  host.Fresh("MENU_primary_variable_review");
  EXPECT_EQ(host.messages().at(0),
            R"(..\\..\\Divisions\\stallard_measurement\\temperature\\hart\\M4Q\\0101\\src\\M4Q_51x:4686, 30: )"
            "reference must evaluate to variables, menus, edit displays, or methods ");
}

// The host calls of one menu, each primary-variable entry resolved anew.
TEST(PrimaryVariableLookup, HostCallsInOrder) {
  MenuHost host;
  host.PlaceMeasurements();
  host.MapPrimaryVariable("sensor1_measurement");
  const auto menu = host.Fresh("root_menu");
  // Objects are numbered by first appearance, as the expected lines show: the menu is 1 and the
  // kernel, first used for entry 3, is 9. A new call that brings in an object earlier shifts the
  // numbers after it.
  const Strings lines = testing::NormalizedLines(host.journal());
  // The menu, its list, and the two fixed entries.
  const Strings head = {
      R"(HartMenu#1.Label = "Online|fr|Exploitation|de|Online|kt|onnrainn")",
      "new HartMenuItemList#2",
      "HartMenu#1.Items = HartMenuItemList#2",
      "new HartMenuItem#3",
      "new HartItemRef#4",
      R"(HartItemRef#4.Init("device_setup", 2))",
      "HartMenuItem#3.Reference = HartItemRef#4",
      "HartMenu#1.Items",
      "HartMenuItemList#2.Add(HartMenuItem#3, 0, 0)",
      "new HartMenuItem#5",
      "new HartItemRef#6",
      R"(HartItemRef#6.Init("primary_variable_code", 0))",
      "HartMenuItem#5.Reference = HartItemRef#6",
      "HartMenuItem#5.Qualifier(0) = True",
      "HartMenuItem#5.Qualifier(1) = True",
      "HartMenu#1.Items",
      "HartMenuItemList#2.Add(HartMenuItem#5, 0, 0)",
  };
  // Entry 3: the array by name, as item and as array, element 1 as a 16-bit
  // integer, the member by name as text, and the member's own reference.
  const Strings third = {
      "new HartMenuItem#7",
      "new HartItemRef#8",
      R"(HartItemRef#8.Init("dynamic_variables", 8))",
      "MemoryKernel#9.GetArray(HartItemRef#8)",
      "HartArray#10.AsItem",
      "HartArray#10.AsArray",
      "MemoryKernel#9.GetArrayElement(HartArray#10, I2:1)",
      "HartCollection#11.AsCollection",
      R"(MemoryKernel#9.GetCollectionMember(HartCollection#11, BSTR:"DIGITAL_VALUE"))",
      "HartVariable#12.ItemRef",
      "HartItemRef#13.Kind",
      "HartMenuItem#7.Reference = HartItemRef#13",
      "HartMenuItem#7.Qualifier(0) = True",
      "HartMenuItem#7.Qualifier(1) = True",
      "HartMenu#1.Items",
      "HartMenuItemList#2.Add(HartMenuItem#7, 0, 0)",
  };
  // Guards the slices below, whose iterators would otherwise run past the end of a short journal.
  ASSERT_GE(lines.size(), head.size() + third.size());
  EXPECT_THAT(Strings(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(head.size())), ElementsAreArray(head));
  EXPECT_THAT(Strings(lines.begin() + static_cast<std::ptrdiff_t>(head.size()),
                      lines.begin() + static_cast<std::ptrdiff_t>(head.size() + third.size())),
              ElementsAreArray(third));
  // Each of the five primary-variable entries looks the array up for itself.
  EXPECT_EQ(host.journal().count("GetArray"), 5u);
  EXPECT_EQ(host.journal().count("GetArrayElement"), 5u);
  EXPECT_EQ(host.journal().count("GetCollectionMember"), 5u);
  // The sink is fetched when there is something to report, and here all five members resolve.
  EXPECT_EQ(host.journal().count("ErrorSink"), 0u);
  // The entry holds the member's own reference.
  EXPECT_EQ(menu->items()->elements()[2]->reference()->name(), "sensor1_digital_value");
}

TEST(PrimaryVariableLookup, EachMessageFetchesTheSinkAnew) {
  MenuHost host;
  host.PlaceMeasurements();
  host.NoPrimaryVariable();
  host.Fresh("hot_key");
  // Six primary-variable entries with two messages each, as element 1 is missing.
  EXPECT_EQ(host.messages().size(), 12u);
  EXPECT_EQ(host.journal().count("ErrorSink"), 12u);
  EXPECT_EQ(host.journal().count("ReportError"), 12u);
}

TEST(PrimaryVariableLookup, ARepeatedRequestFollowsTheNewMapping) {
  MenuHost host;
  host.PlaceMeasurements();
  host.MapPrimaryVariable("sensor1_measurement");
  auto menu = host.Fresh("root_menu");
  const auto first_list = menu->items();
  host.MapPrimaryVariable("ambient_temperature");
  // Request and not Fresh, so the menu object stays the same and the sink is not emptied between:
  // the check for no messages at the end covers both requests.
  ASSERT_TRUE(host.Request("root_menu", menu).ok());
  // The second request sets up a new list instead of changing the old one, which is why the menu
  // shows seven entries again and none from the first mapping.
  EXPECT_NE(menu->items(), first_list);
  EXPECT_THAT(References(menu),
              ElementsAre("2 device_setup", "primary_variable_code", "electronics_temperature_digital_value",
                          "ma_analog_output_1_value", "input_percent_range",
                          "electronics_temperature_lower_range_value", "electronics_temperature_upper_range_value"));
  EXPECT_THAT(host.messages(), IsEmpty());
}

// --- bad input and failures -------------------------------------------------------

// Without a dynamic_variables array a menu with primary-variable entries
// fails at its first such entry, reporting nothing; the label and the
// entries before it stay.
TEST(MissingArray, FailsAtTheFirstPrimaryVariableEntryWithoutAMessage) {
  for (const char* name : kMappedMenus) {
    SCOPED_TRACE(name);
    MenuHost host;
    host.PlaceMeasurements();
    hart::Status status;
    // Passing status keeps Fresh from recording the expected error as a test failure.
    const auto menu = host.Fresh(name, &status);
    EXPECT_FALSE(status.ok());
    EXPECT_THAT(host.messages(), IsEmpty());
    EXPECT_EQ(host.journal().count("ErrorSink"), 0u);
    EXPECT_EQ(menu->label(), MenuNamed(name).label);
    ASSERT_TRUE(menu->items());
    // The place of the first mapped entry equals the number of entries before it: 2 for root_menu,
    // 1 for MENU_primary_variable_review and 0 for hot_key, whose list is set but empty.
    EXPECT_EQ(menu->items()->elements().size(), MappedEntries(MenuNamed(name)).front().place);
    // The failed array lookup is the last host call, so nothing is attempted after it.
    EXPECT_EQ(host.journal().calls().back().member, "GetArray");
  }
}

// Menus without primary-variable entries never look at the host.
TEST(MissingArray, FixedMenusDoNotLookItUp) {
  // Nothing is placed on this host, neither array nor collections, and each fixed menu must still
  // succeed.
  MenuHost host;
  for (const auto& menu : AllMenus()) {
    if (!MappedEntries(menu).empty()) continue;
    host.Fresh(menu.name);
    EXPECT_EQ(host.journal().count("GetArray"), 0u) << menu.name;
  }
  EXPECT_THAT(host.messages(), IsEmpty());
}

// Element 1 is used as a collection without a test of its kind: an element
// that is no collection fails the request.
TEST(PrimaryVariableLookup, AnElementThatIsNoCollectionFailsTheRequest) {
  MenuHost host;
  host.PlaceMeasurements();
  // Element 1 exists here but refers to a variable. Unlike a missing element, which is reported
  // while the request goes on, this ends the request at entry 3 and keeps the two before it.
  host.MapPrimaryVariable("sensor1_digital_value", hart::HartItemKind::Variable);
  hart::Status status;
  const auto menu = host.Fresh("root_menu", &status);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(menu->items()->elements().size(), 2u);
}

// A host call that fails at any point ends the request with its error; the
// label and the entries added before it stay, nothing more.
TEST(FailingHostCall, KeepsWhatWasSetBefore) {
  struct Case {
    const char* name;
    std::function<void(MenuHost&)> map;
  };
  // The three mappings lead through different host calls: members that resolve, members that are
  // missing, and a missing element with two messages per entry. The last two bring the calls for
  // reporting into the range of failing ones.
  const Case cases[] = {
      {"resolved", [](MenuHost& h) { h.MapPrimaryVariable("sensor1_measurement"); }},
      {"not_used", [](MenuHost& h) { h.MapPrimaryVariable("not_used_measurement"); }},
      {"no_element", [](MenuHost& h) { h.NoPrimaryVariable(); }},
  };
  for (const Case& c : cases) {
    MenuHost host;
    host.PlaceMeasurements();
    c.map(host);
    // A run without failures, which must succeed, gives the number of host calls. The loop then
    // lets each of them fail in turn, counting from 1.
    host.Fresh("root_menu");
    const std::size_t calls = host.journal().calls().size();
    for (std::size_t k = 1; k <= calls; ++k) {
      SCOPED_TRACE(std::string(c.name) + ", failing call " + std::to_string(k));
      // A new menu for each round, since one left from an earlier round would already have a label
      // and entries.
      auto menu = MenuHost::NewMenu("root_menu");
      host.Forget();
      // Set after Forget, so that the journal starts empty and the failing call ends up as its
      // k-th and last record.
      host.journal().FailAt(k);
      EXPECT_FALSE(host.Request("root_menu", menu).ok());
      const auto& journal = host.journal().calls();
      ASSERT_EQ(journal.size(), k) << "the request goes on after a failure";
      ASSERT_TRUE(journal.back().failed);
      std::size_t added = 0;
      // Looks at the first k - 1 calls and leaves out the failed one, because an Add that fails
      // must not count as an added entry.
      for (std::size_t i = 0; i + 1 < k; ++i) added += journal[i].member == "Add" ? 1 : 0;
      // Setting the label is the first host call, so it is missing only when k is 1.
      EXPECT_EQ(menu->label().has_value(), k > 1);
      // The list is null until the call that sets it has succeeded; up to then no entry can have
      // been added, which counts as 0.
      EXPECT_EQ(menu->items() ? menu->items()->elements().size() : 0u, added);
    }
  }
}

}  // namespace
}  // namespace m4q
