// The model's text forms and schematic names, and its ownership: an entity
// frees what its lists hold, each object once; a signal's mapped ports are
// the instance's, not the signal's.
#include "Tovik.Classes.VHDL.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace tvk;

namespace {

// One row: the fields put into a port, then the two strings expected from it. A Direction of -1
// stands for no range, and E1 and E2 are the bounds as source text, not numbers.
struct ElementCase {
  const wchar_t *Name, *Type;
  TPinElectrical Mode;
  int Direction;
  const wchar_t *E1, *E2, *Default;
  const wchar_t *Text, *SchematicId;
};

TEST(VHDLModel, ElementTextsAndSchematicNames) {
  // Traced for D: the bounds " 7" and "0" with downto give "( 7 downto 0)" in the text, space
  // kept, but "D[7..0]" as the schematic name. Equal bounds collapse to one: " 3" to " 3" gives "(
  // 3)" and "A3", while the non-numeric N gives "A(N)". For R the direction is -1, so its bounds
  // of 5 appear in neither string.
  const ElementCase cases[] = {
      {L"CLK", L"std_logic", eElectricInput, -1, L"", L"", L"", L"Port CLK Input : std_logic", L"CLK"},
      {L"D", L"std_logic_vector", eElectricOutput, vhdl::kDownto, L" 7", L"0", L"x",
       L"Port D Output : std_logic_vector( 7 downto 0) := x", L"D[7..0]"},
      {L"PA", L"bit_vector", eElectricIO, vhdl::kTo, L" 0", L"15", L"", L"Port PA I/O : bit_vector( 0 to 15)",
       L"PA[0..15]"},
      {L"A", L"bit_vector", eElectricInput, vhdl::kTo, L" 3", L" 3", L"", L"Port A Input : bit_vector( 3)", L"A3"},
      {L"A", L"bit_vector", eElectricInput, vhdl::kTo, L"N", L"N", L"", L"Port A Input : bit_vector(N)", L"A(N)"},
      {L"S", L"bit", eElectricIO, -1, L"", L"", L"", L"Port S I/O : bit", L"S"},
      {L"G", L"bit", eElectricOpenCollector, -1, L"", L"", L"", L"Port G Open Collector : bit", L"G"},
      {L"R", L"natural", eElectricPower, -1, L"5", L"5", L"", L"Port R Power : natural", L"R"},
      // A mode a program set outside the list has no name.
      {L"X", L"bit", TPinElectrical(kPinElectricalCount), -1, L"", L"", L"", L"Port X  : bit", L"X"},
      {L"Y", L"bit", TPinElectrical(-1), -1, L"", L"", L"", L"Port Y  : bit", L"Y"},
  };
  for (const ElementCase& c : cases) {
    // A fresh port for each row, because asking for the strings changes the stored bounds.
    TVHDLPort port(nullptr);
    port.FName = c.Name;
    port.SubTypeIndication = c.Type;
    port.FMode = c.Mode;
    port.FArrayDirection = c.Direction;
    port.Expression1 = c.E1;
    port.Expression2 = c.E2;
    port.DefaultValue = c.Default;
    // Asked for before the schematic name on purpose: it shows the bound as stored, and by the end
    // of both calls Expression1 has lost its outer spaces, so " 7" has become "7".
    EXPECT_EQ(c.Text, port.GetState_StringDescriptor());
    EXPECT_EQ(c.SchematicId, port.GetState_AsSchematicId());
    EXPECT_EQ(TrimText(c.E1), port.Expression1);  // stored back trimmed
  }
  TVHDLSignal signal(nullptr);
  signal.FName = L"S";
  signal.SubTypeIndication = L"bit";
  // No mode was set, so the text shows the initial one, I/O; the generic below does the same.
  EXPECT_EQ(L"Signal S I/O : bit", signal.GetState_StringDescriptor());
  TVHDLGeneric generic(nullptr);
  generic.FName = L"W";
  generic.SubTypeIndication = L"integer";
  generic.DefaultValue = L"8";
  EXPECT_EQ(L"Generic W I/O : integer := 8", generic.GetState_StringDescriptor());
  EXPECT_EQ(L"Attribute ", TVHDLAttribute(nullptr).GetState_StringDescriptor());
  EXPECT_EQ(L"Constant ", TVHDLConstant(nullptr).GetState_StringDescriptor());
  EXPECT_EQ(L"", TEntity(nullptr).GetState_StringDescriptor());
}

TEST(VHDLModel, InitialValuesWithoutAParser) {
  TVHDLPort port(nullptr);
  // With no parser passed in, the line and column both start at 9999 rather than 0.
  EXPECT_EQ(9999, port.LineNumber);
  EXPECT_EQ(9999, port.ColumnNumber);
  EXPECT_EQ(eElementPortDeclaration, port.ElementKind);
  EXPECT_EQ(eElectricIO, port.FMode);
  // The same -1 that means no range in the element cases, so a new port prints without one.
  EXPECT_EQ(-1, port.FArrayDirection);
  EXPECT_EQ(eElementSignalDeclaration, TVHDLSignal(nullptr).ElementKind);
  EXPECT_EQ(eElementGenericDeclaration, TVHDLGeneric(nullptr).ElementKind);
  TVHDLAttribute attribute(nullptr);
  EXPECT_EQ(eAttributeKind_None, attribute.AttributeKind);
  EXPECT_EQ(eAttributeTarget_None, attribute.AttributeTarget);
  EXPECT_EQ(-1, attribute.AttributeTargetKind);
  // A mapped element keeps separate directions for its formal and its actual side, and both start
  // without a range.
  TMappedPort mapped(nullptr, nullptr);
  EXPECT_EQ(eElementPortMap, mapped.ElementKind);
  EXPECT_EQ(-1, mapped.Formal_ArrayDirection);
  EXPECT_EQ(-1, mapped.Actual_ArrayDirection);
  EXPECT_EQ(eElementGenericMap, TMappedGeneric(nullptr, nullptr).ElementKind);
  // Counting no references: the object is its owner's.
  EXPECT_EQ(0u, port.AddRef());
  // Release must not destroy the object even though it returns 0: port is a local variable and is
  // destroyed at the end of its scope.
  EXPECT_EQ(0u, port.Release());
}

TEST(VHDLModel, AnAssociationReadsWithItsInstanceAndActual) {
  TEntity entity(nullptr);
  // The objects in this test are locals linked by plain pointers and put into no list, since an
  // entity deletes what its lists hold.
  TComponentInstance instance(nullptr, &entity);
  instance.Name = L"U1";
  TVHDLPort declared(nullptr);
  declared.FName = L"C";
  TVHDLSignal clock(nullptr);
  clock.FName = L"CLK";
  TMappedPort element(nullptr, &instance);
  // With neither formal nor actual set, the instance name is left out too, although the instance
  // is known; what remains is the kind and the arrow.
  EXPECT_EQ(L"Port Map  => ", element.GetState_StringDescriptor());
  element.VHDLPort = &declared;
  element.SignalOrPort = &clock;
  EXPECT_EQ(L"Port Map U1-C => CLK(Signal)", element.GetState_StringDescriptor());
  element.Actual_ArrayDirection = vhdl::kDownto;
  element.Actual_Expression1 = L" 3";
  element.Actual_Expression2 = L"0";
  // The range printed is that of the actual side, again with the bound's space kept as stored.
  EXPECT_EQ(L"Port Map U1-C => CLK(Signal)( 3 downto 0)", element.GetState_StringDescriptor());
  // Kinds a program set outside the list have no name.
  for (int kind : {-1, kElementKindCount}) {
    element.ElementKind = TElementKind(kind);
    clock.ElementKind = TElementKind(kind);
    // The kind names of the element and of its actual both drop out, leaving a leading space and
    // empty parentheses, while the rest of the text stays.
    EXPECT_EQ(L" U1-C => CLK()( 3 downto 0)", element.GetState_StringDescriptor()) << kind;
  }
}

// A joint of quote, ampersand, quote turns into one space, so text that already ends in a space
// before the joint gets two, as in the second case. The outer quotes go and the inside is trimmed.
// Text that is not quoted at both ends, such as 232 or "a"&b, comes back unchanged, and so does a
// bare pair of quotes.
TEST(VHDLModel, StripStringLiteral) {
  const struct {
    const wchar_t *In, *Out;
  } cases[] = {
      {L"\"TDI:1,\"&\"TDO:2\"", L"TDI:1, TDO:2"},
      {L"\"0 (BC_1, *, control, 1), \"&\"1 (BC_1)\"", L"0 (BC_1, *, control, 1),  1 (BC_1)"},
      {L"232", L"232"},
      {L"\"\"", L"\"\""},
      {L"\" a \"", L"a"},
      {L"\"a\"&b", L"\"a\"&b"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Out, StripStringLiteral(c.In));
}

// Counts how often each probe is destroyed.
std::map<std::wstring, int> gFreed;

// Wraps any model class so that its destruction is counted under a name given by the test.
template <class Base>
class TProbe : public Base {
public:
  // The arguments are deduced, so a nullptr arrives as nullptr_t and still converts to whichever
  // pointer type the Base constructor takes.
  template <class... A>
  explicit TProbe(std::wstring name, A... args) : Base(args...), FName(std::move(name)) {}
  ~TProbe() override { ++gFreed[FName]; }

private:
  // Hides the FName that bases such as TVHDLPort have, so the probe's label stays apart from the
  // model's own name.
  std::wstring FName;
};

TEST(VHDLModel, DestroyingAnEntityFreesEveryObjectOnce) {
  // The map is global, so counts from an earlier run in the same process would otherwise be added
  // to.
  gFreed.clear();
  {
    // The objects are made with new because the lists they go into delete them.
    auto* entity = new TProbe<TEntity>(L"entity", nullptr);
    auto* signal = new TProbe<TVHDLSignal>(L"signal", nullptr);
    auto* port = new TProbe<TVHDLPort>(L"port", nullptr);
    entity->Signals->AddObject(L"S", signal);
    entity->Ports->AddObject(L"P", port);
    entity->Generics->AddObject(L"G", new TProbe<TVHDLGeneric>(L"generic", nullptr));
    entity->Attributes->AddObject(L"", new TProbe<TVHDLAttribute>(L"attribute", nullptr));
    entity->Constants->AddObject(L"", new TProbe<TVHDLConstant>(L"constant", nullptr));
    // One level deeper: the entity owns the declaration, and the declaration owns its port, so
    // deleting the entity must reach both.
    auto* declaration = new TProbe<TComponentDeclaration>(L"declaration", nullptr);
    declaration->Ports->AddObject(L"C", new TProbe<TVHDLPort>(L"declared port", nullptr));
    entity->ComponentDeclarations->AddObject(L"REG", declaration);
    auto* instance = new TProbe<TComponentInstance>(L"instance", nullptr, entity);
    // This one object ends up in three lists, the instance's PortMap and the MappedPorts of the
    // signal and of the port, and must still be counted once.
    auto* mapped = new TProbe<TMappedPort>(L"mapped port", nullptr, instance);
    instance->PortMap->AddObject(L"C", mapped);
    instance->GenericMap->AddObject(L"W", new TProbe<TMappedGeneric>(L"mapped generic", nullptr, instance));
    entity->ComponentInstances->AddObject(L"U1", instance);
    // The signal and the port refer to the element; the instance owns it.
    signal->MappedPorts->AddObject(L"C", mapped);
    port->MappedPorts->AddObject(L"C", mapped);
    // Deleting through the root class depends on virtual destructors all the way down to TProbe,
    // where the counting happens.
    delete static_cast<TObject*>(entity);
  }
  const std::map<std::wstring, int> expected = {
      {L"entity", 1},        {L"signal", 1},      {L"port", 1},        {L"generic", 1},
      {L"attribute", 1},     {L"constant", 1},    {L"declaration", 1}, {L"declared port", 1},
      {L"instance", 1},      {L"mapped port", 1}, {L"mapped generic", 1},
  };
  // Comparing whole maps catches both errors: an object that was not freed has no entry, and one
  // freed twice would have a count above 1.
  EXPECT_EQ(expected, gFreed);
}

}  // namespace
