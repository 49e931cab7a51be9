/*
 * Turns constant tables into the host's array objects. The builders write element rows, the
 * ArrayRow constants join those rows to a label and a help, and the macro at the end checks each
 * row at compile time before tying it to FillArray. Elements with a fixed target get a reference
 * made straight from the name. Those of dynamic_variables instead read a code variable and look
 * its value up among the indices of transmitter_variables, so changing an index there changes what
 * a dynamic variable can refer to.
 */
#include "variables/device/arrays.h"

#include <array>

#include "base/item_refs.h"
#include "base/member_resolver.h"
#include "variables/code_tables/code_table.h"
#include "variables/device/device_items.h"
#include "variables/device/device_texts.h"

namespace m4q {
namespace device {

namespace {

// The element's target through the current variable mapping: the target of
// the transmitter_variables element whose index is the code variable's value,
// as the host holds it. Nothing found is reported once, and the element keeps
// no reference; a missing array or code variable fails the next call made
// on it, the device does it so.
constexpr ResolvePolicy kMappedTarget{
    .handle = Handle::ThroughItem,
    .missing_container = MissingContainer::FailsNextCall,
    .missing_element_reports = 1,
};
// Checked at compile time, so a combination of policy fields that CheckPolicy refuses stops the
// build instead of showing up in a lookup.
static_assert(CheckPolicy(kMappedTarget));

}  // namespace

// Works on the object the caller passes in and hands the same one back. Kernel and ComponentModel
// are needed just for elements with a code variable; a row of constant targets is filled without
// any lookup.
Ref<hart::HartArray> FillArray(const ArrayRow& row, const KernelRef& Kernel, const ModelRef& ComponentModel,
                               Ref<hart::HartArray>& Obj) {
  // The two setters are separate calls on the host object, so their sequence is part of the row's
  // data. A row that leaves the field out gets HelpFirst, the default in ArrayRow.
  if (row.order == TextOrder::LabelFirst) {
    Obj->Label(row.label);
    Obj->Help(row.help);
  } else {
    Obj->Help(row.help);
    Obj->Label(row.label);
  }
  {
    // The list is attached while still empty. It has to be in place before the loop, which asks
    // Obj for its list each time it adds an element.
    const Ref<hart::HartArrayElementList> elements = hart::New<hart::HartArrayElementList>();
    Obj->Elements(elements);
  }
  // Elements go in as the row lists them and are not sorted: transmitter_variables is filled as 2,
  // 250, 1.
  for (const ArrayElementRow& e : row.elements) {
    const Ref<hart::HartArrayElement> element = hart::New<hart::HartArrayElement>();
    element->Index(e.index);
    // An empty code variable marks a constant target. CheckArrayRow has already refused rows where
    // an element has both or neither, so two branches cover every element.
    if (e.code_variable.empty()) {
      const Ref<hart::HartItemRef> target = NewItemRef(e.target);
      element->Reference(target);
    } else {
      // Example: if primary_variable_code holds 2, element 1 of dynamic_variables gets the target
      // of index 2, the sensor1_measurement collection; 250 gives not_used_measurement. A value of
      // 3 matches no index, so it is reported at e.unresolved. The row of transmitter_variables
      // has constant targets only, so one lookup never leads to a second mapping.
      const Ref<hart::HartItemRef> target =
          ResolveReference(Kernel, ComponentModel,
                           {.container = names::transmitter_variables, .index = {.code_variable = e.code_variable}},
                           kMappedTarget, At(e.unresolved));
      // Without a target the element skips just this call. It still gets its texts and joins the
      // list, so the array keeps its index even while the code variable selects nothing.
      if (target) element->Reference(target);
    }
    element->Description(e.description);
    element->Help(e.help);
    // Fetched from Obj in each round, after the element has its index, reference and texts, so the
    // list receives a finished element.
    const Ref<hart::HartArrayElementList> elements = Obj->Elements();
    elements->Add(element, 0, 0);
  }
  return Obj;
}

namespace {

// An element that refers to a variable, without description or help.
constexpr ArrayElementRow VariableElement(std::int16_t index, ItemName<kinds::Var> variable) {
  // The values are positional and must follow the field order of ArrayElementRow. The empty code
  // variable leads FillArray into the constant branch, and the empty position satisfies the check
  // that constant elements name no report place.
  return {index, variable, {}, {}, "", ""};
}

// An element that refers to a collection.
constexpr ArrayElementRow CollectionElement(std::int16_t index, ItemName<kinds::Collection> collection,
                                            std::string_view description, std::string_view help) {
  // Same shape as VariableElement, but the name's kind is Collection; AnyItemName keeps that kind,
  // so both sorts of target fit one row type.
  return {index, collection, {}, {}, description, help};
}

// An element of the dynamic variables: the measurement that the code
// variable maps to it.
constexpr ArrayElementRow MappedElement(std::int16_t index, ItemName<kinds::Var> code_variable, SourcePosition at,
                                        std::string_view description, std::string_view help) {
  // The target stays empty and the position must have a line above 0, or CheckArrayRow fails the
  // build.
  return {index, {}, code_variable, at, description, help};
}

// These indices are the values a code variable may hold to select a measurement: 1 the terminal
// temperature, 2 sensor 1, 250 the unused one. They are matched by value, so gaps and order do not
// matter, but renumbering one would redirect or break the elements of dynamic_variables.
constexpr auto kTransmitterVariables = std::to_array<ArrayElementRow>({
    CollectionElement(2, names::sensor1_measurement, kSensor1Text,
                      "Sensor 1 Measurement- Measurement associated with Sensor 1 connection."),
    CollectionElement(250, names::not_used_measurement, code_tables::kNotUsed.description, ""),
    CollectionElement(1, names::ambient_temperature, kTerminalText,
                      "Terminal Temperature -Temperature associated with the terminal electronics that are "
                      "responsible for the process measurement and the HART communications."),
});

// The index here is the number of the dynamic variable, not an index into transmitter_variables.
// Index 1 is the primary variable, whatever its code variable selects, while index 1 over there is
// the terminal temperature. Each element has its own report position, so a failed lookup can be
// told apart by its place.
constexpr auto kDynamicVariables = std::to_array<ArrayElementRow>({
    MappedElement(1, names::primary_variable_code, {kDeviceSourceFile, 1759, 37}, "PV|fr|VP|de|PV|kt|.b.PV.e.",
                  "Primary Variable- Digital representation that tracks the Analog Output(if it exists) Number 1, "
                  "under normal operating modes."
                  "|fr|Variable primaire- Valeur numérique qui suit, en fonctionnement normal, la sortie analogique "
                  "numéro 1 (si elle existe)."
                  "|de|Primärvariable- Digitalwert, der im Normalbetrieb dem Analogausgang Nummer 1 (falls "
                  "vorhanden) folgt."
                  "|kt|puraimari bariaburu- tuuzyou unntenn de anarogu syuturyoku 1 (aru baai) ni tuizyuu suru "
                  "dezitaru ti."),
    MappedElement(2, names::secondary_variable_code, {kDeviceSourceFile, 1761, 35}, "SV|fr|SV|de|SV|kt|.b.SV.e.",
                  "Secondary Variable- Digital representation that tracks the Analog Output(if it exists) Number 2, "
                  "under normal operating modes."
                  "|fr|Variable secondaire- Valeur numérique qui suit, en fonctionnement normal, la sortie "
                  "analogique numéro 2 (si elle existe)."
                  "|de|Sekundärvariable- Digitalwert, der im Normalbetrieb dem Analogausgang Nummer 2 (falls "
                  "vorhanden) folgt."
                  "|kt|sekanndari bariaburu- tuuzyou unntenn de anarogu syuturyoku 2 (aru baai) ni tuizyuu suru "
                  "dezitaru ti."),
    MappedElement(3, names::tertiary_variable_code, {kDeviceSourceFile, 1763, 36}, "TV|fr|TV|de|TV|kt|.b.TV.e.",
                  "Tertiary Variable- Digital representation that tracks Analog Output(if it exists) Number 3, under "
                  "normal operating modes."
                  "|fr|Variable tertiaire- Valeur numérique qui suit, en fonctionnement normal, la sortie "
                  "analogique numéro 3 (si elle existe)."
                  "|de|Tertiärvariable- Digitalwert, der im Normalbetrieb dem Analogausgang Nummer 3 (falls "
                  "vorhanden) folgt."
                  "|kt|tasyari bariaburu- tuuzyou unntenn de anarogu syuturyoku 3 (aru baai) ni tuizyuu suru "
                  "dezitaru ti."),
    MappedElement(4, names::fourth_variable_code, {kDeviceSourceFile, 1765, 38}, "4V|fr|Var 4|kt|4.b.V.e.",
                  "4th Variable- Digital representation that tracks Analog Output(if it exists) Number 4, under "
                  "normal operating modes."
                  "|fr|4e variable- Valeur numérique qui suit, en fonctionnement normal, la sortie analogique "
                  "numéro 4 (si elle existe)."
                  "|de|4. Variable- Digitalwert, der im Normalbetrieb dem Analogausgang Nummer 4 (falls vorhanden) "
                  "folgt."
                  "|kt|4banme no bariaburu- tuuzyou unntenn de anarogu syuturyoku 4 (aru baai) ni tuizyuu suru "
                  "dezitaru ti."),
});

// Indices belong to one array alone: polling_address is 13 here and 0 in the factory protection
// array, calibrator_mode 12 here and 4 there.
constexpr auto kLoopWarningVariables = std::to_array<ArrayElementRow>({
    VariableElement(0, names::electronics_temperature_digital_units),
    VariableElement(1, names::electronics_temperature_upper_range_value),
    VariableElement(2, names::electronics_temperature_lower_range_value),
    VariableElement(3, names::sensor1_digital_units),
    VariableElement(4, names::sensor1_upper_range_value),
    VariableElement(5, names::sensor1_lower_range_value),
    VariableElement(6, names::sensor1_damping_value),
    VariableElement(7, names::a_to_d_conversion_info),
    VariableElement(8, names::high_alarm_value),
    VariableElement(9, names::low_alarm_value),
    VariableElement(10, names::high_sat_value),
    VariableElement(11, names::low_sat_value),
    VariableElement(12, names::calibrator_mode),
    VariableElement(13, names::polling_address),
    VariableElement(14, names::ma_analog_output_1_alarm_select),
});

// to_array takes the length from the list, so adding an element needs no count, just an index not
// yet used in this array.
constexpr auto kFactoryProtectionArray = std::to_array<ArrayElementRow>({
    VariableElement(0, names::polling_address),
    VariableElement(1, names::write_protect_passwd),
    VariableElement(2, names::write_protect),
    VariableElement(3, names::final_assembly_number),
    VariableElement(4, names::calibrator_mode),
});

}  // namespace

// The extern declaration in the header gives this constexpr object external linkage; without it
// the row would be private to this source file. The span only points at the element table, which
// lasts as long as the program.
constexpr ArrayRow transmitter_variables{
    .order = TextOrder::HelpFirst,
    .label = "Fld dev var|fr|Var instr|de|Variable Feldg.|kt|fwi-rudo debaisu bariaburu",
    .help =
        "Field Device Variable- Digital measurement that changes with respect to time without user intervention."
        "|fr|Variable de l'instrument- Mesure numérique qui varie dans le temps sans intervention de l'utilisateur."
        "|de|Feldgerätevariable- Digitaler Meßwert, der sich ohne Eingriff des Bedieners mit der Zeit ändert."
        "|kt|fwi-rudo debaisu bariaburu- yu-za- no sousa nasini zikann to tomoni kawaru dezitaru sokutei ti.",
    .elements = kTransmitterVariables};

// The label has a single text without language sections, while the help has four.
constexpr ArrayRow dynamic_variables{
    .order = TextOrder::HelpFirst,
    .label = "Dynamic var",
    .help =
        "Dynamic Variable- Digital measurement that changes with respect to time without user intervention."
        "|fr|Variable dynamique- Mesure numérique qui varie dans le temps sans intervention de l'utilisateur."
        "|de|Dynamische Variable- Digitaler Meßwert, der sich ohne Eingriff des Bedieners mit der Zeit ändert."
        "|kt|dainamikku bariaburu- yu-za- no sousa nasini zikann to tomoni kawaru dezitaru sokutei ti.",
    .elements = kDynamicVariables};

// CheckArrayRow refuses an empty help, so an array with nothing to explain borrows the description
// of kNone.
constexpr ArrayRow loop_warning_variables{.order = TextOrder::LabelFirst,
                                          .label = "Loop Warning Variables",
                                          .help = code_tables::kNone.description,
                                          .elements = kLoopWarningVariables};

constexpr ArrayRow factory_protection_array{.order = TextOrder::LabelFirst,
                                            .label = "Factory Protection Array",
                                            .help = code_tables::kNone.description,
                                            .elements = kFactoryProtectionArray};

}  // namespace device

// Placed after the rows because static_assert needs their constant values; the header's extern
// declaration alone would not do. It stands outside namespace device, hence the qualified names.
#define M4Q_ARRAY_ATTRS(item)                         \
  static_assert(device::CheckArrayRow(device::item)); \
  M4Q_DEFINE_ROW_ATTRS(Array, item, device::FillArray, device::item)
// Expands once for each name in the M4Q_ARRAYS list. A name added to that list needs a row of the
// same name above, or the static_assert does not compile.
M4Q_ARRAYS(M4Q_ARRAY_ATTRS)
#undef M4Q_ARRAY_ATTRS

}  // namespace m4q
