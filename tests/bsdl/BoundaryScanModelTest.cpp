// The boundary-scan model: the register decode, the descriptions, dispatch
// between model objects and their adapters, and adapters that outlive their
// entity.
#include "Tovik.Classes.BSDL.h"
#include "support/FreedObjectWatch.h"
#include "support/HostCall.h"

#include <gtest/gtest.h>

using namespace tvk;
using namespace testsupport;

namespace {

// One decoded cell as the table expects it, in the order the braces fill it. Control is the number
// the text names, while ControlLink and TargetLink check the pointers made from such numbers. The
// pointers are compared as positions in the entity's list, since the cells do not exist until the
// decode runs.
struct CellExpect {
  int Number;
  TCellKind Kind;
  const wchar_t* Port;
  TCellFunction Function;
  TBitValue Safe;
  int Control;
  TBitValue Disable;
  TDisableResult Result;
  int ControlLink, TargetLink;  // indexes, -1 for none
};

// When Fails is set the decode has to throw and Cells is not compared, so those rows leave it
// empty.
struct RegisterCase {
  const char* Name;
  const wchar_t* Text;
  bool Fails;
  std::vector<CellExpect> Cells;
};

// Compares addresses, not cell numbers, so a link to an equal copy of a cell is not accepted. A
// null link and a cell outside this entity's list both give -1.
int IndexOf(const TBSDLEntity& e, const TBoundaryCell* cell) {
  for (std::size_t i = 0; i < e.BoundaryCells.size(); ++i)
    if (e.BoundaryCells[i].get() == cell) return int(i);
  return -1;
}

// The expected cells are listed by cell number, whatever order the text has: the text that names
// 1, 0, 2 is compared as 0, 1, 2.
TEST(BoundaryRegister, DecodeTable) {
  // A cell with only four fields keeps the defaults for the rest: control -1, disable value 0,
  // result undefined. TargetLink is 1 because cell 1 of the same text names cell 0 as its control,
  // and the decode sets the link back.
  const CellExpect control0{0, eCellKind_BC_1, L"*", eCellFunction_Control, eBit_1, -1, eBit_0, eDisableResult_Undefined, -1, 1};
  CellExpect alone = control0;  // a control cell that no cell names has no target
  alone.TargetLink = -1;
  // Three outcomes are told apart. Unknown names do not fail: "bogus" gives the undefined function
  // and "Q" the undefined bit. Text that stops looking like a cell list ends the decode quietly
  // and keeps the cells before it. Numbers that cannot be placed throw: 5 in a register of one
  // cell, 0 given twice, or control 1 where only cell 0 exists. With several cells on one control
  // the highest number becomes the target: cell 1 wins although cell 0 comes later in the text.
  const RegisterCase cases[] = {
      {"two cells", L"0 (BC_1, *, control, 1), 1 (BC_1, PA0, output3, X, 0, 1, Z)", false,
       {control0, {1, eCellKind_BC_1, L"PA0", eCellFunction_Output3, eBit_X, 0, eBit_1, eDisableResult_HiZ, 0, -1}}},
      {"no blank before a parenthesis", L"0 (BC_1, *, internal, X), 1(BC_4, *, input, X)", false,
       {{0, eCellKind_BC_1, L"*", eCellFunction_Internal, eBit_X, -1, eBit_0, eDisableResult_Undefined, -1, -1},
        {1, eCellKind_BC_4, L"*", eCellFunction_Input, eBit_X, -1, eBit_0, eDisableResult_Undefined, -1, -1}}},
      {"no blanks at all", L"0(BC_1,*,control,1),1(BC_1,PA0,output3,X,0,1,Z)", false,
       {control0, {1, eCellKind_BC_1, L"PA0", eCellFunction_Output3, eBit_X, 0, eBit_1, eDisableResult_HiZ, 0, -1}}},
      {"names without regard to case",
       L"0 (bc_2, *, OBSERVEONLY, 0), 1 (BC_10, *, observe_only, x), 2 (BC_0, *, bogus, Q)", false,
       {{0, eCellKind_BC_2, L"*", eCellFunction_ObserveOnly, eBit_0, -1, eBit_0, eDisableResult_Undefined, -1, -1},
        {1, eCellKind_BC_10, L"*", eCellFunction_Undefined, eBit_X, -1, eBit_0, eDisableResult_Undefined, -1, -1},
        {2, eCellKind_BC_0, L"*", eCellFunction_Undefined, eBit_Undefined, -1, eBit_0, eDisableResult_Undefined, -1, -1}}},
      {"a control of several cells targets the last", L"1 (BC_1,A,output3,X,2,0,weak0), 0 (BC_1,B,output3,X,2,1,PULL1), "
                                                      L"2 (BC_1,*,controlr,0)", false,
       {{0, eCellKind_BC_1, L"B", eCellFunction_Output3, eBit_X, 2, eBit_1, eDisableResult_Pull1, 2, -1},
        {1, eCellKind_BC_1, L"A", eCellFunction_Output3, eBit_X, 2, eBit_0, eDisableResult_Weak0, 2, -1},
        {2, eCellKind_BC_1, L"*", eCellFunction_ControlR, eBit_0, -1, eBit_0, eDisableResult_Undefined, -1, 1}}},
      {"quoted port and a control that is no number", L"0 (BC_1, \"A B\", bidir, X, none, 1, keeper)", false,
       {{0, eCellKind_BC_1, L"A B", eCellFunction_BiDir, eBit_X, -1, eBit_1, eDisableResult_Keeper, -1, -1}}},
      {"text after the last cell", L"0 (BC_1, *, control, 1), junk", false, {alone}},
      {"no comma after a cell", L"0 (BC_1, *, control, 1) 1 (BC_1, *, input, X)", false, {alone}},
      {"no closing parenthesis", L"0 (BC_1, *, control, 1), 1 (BC_1, *, input, X", false, {alone}},
      {"no number", L"x (BC_1, *, control, 1)", false, {}},
      {"empty", L"   ", false, {}},
      {"a number past the end", L"5 (BC_1, *, internal, X)", true, {}},
      {"a number twice", L"0 (BC_1, *, internal, X), 0 (BC_1, *, internal, X)", true, {}},
      {"a control past the end", L"0 (BC_1, P, output3, X, 1, 0, Z)", true, {}},
  };
  for (const RegisterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new entity for each row, so that no cell of an earlier row can satisfy a later one.
    TBSDLEntity entity;
    if (c.Fails) {
      EXPECT_THROW(entity.ParseBoundaryRegister(c.Text), Exception);
      EXPECT_TRUE(entity.BoundaryCells.empty());
      continue;
    }
    entity.ParseBoundaryRegister(c.Text);
    // Has to stop the test on a mismatch, because the loop below indexes the entity's list by the
    // expected count.
    ASSERT_EQ(c.Cells.size(), entity.BoundaryCells.size());
    for (std::size_t i = 0; i < c.Cells.size(); ++i) {
      const CellExpect& x = c.Cells[i];
      const TBoundaryCell& cell = *entity.BoundaryCells[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(x.Number, cell.CellNumber);
      EXPECT_EQ(x.Kind, cell.CellKind);
      EXPECT_EQ(x.Port, cell.PortId);
      EXPECT_EQ(x.Function, cell.CellFunction);
      EXPECT_EQ(x.Safe, cell.SafeBit);
      EXPECT_EQ(x.Control, cell.ControlCellNumber);
      EXPECT_EQ(x.Disable, cell.DisableValue);
      EXPECT_EQ(x.Result, cell.DisableResult);
      EXPECT_EQ(x.ControlLink, IndexOf(entity, cell.ControlCell));
      EXPECT_EQ(x.TargetLink, IndexOf(entity, cell.TargetCell));
      // This entity was given no pins, so even a cell with a port name such as PA0 stays without
      // one.
      EXPECT_EQ(nullptr, cell.Pin);
    }
  }
}

// A cell number is every digit before its parenthesis, written against it
// or not: cell 10 is not read as cell 1.
TEST(BoundaryRegister, NumbersOfSeveralDigitsAgainstTheirParenthesis) {
  // The empty gap is the hard case: the digits and the parenthesis are then one run, as in
  // "10(BC_1".
  for (const wchar_t* gap : {L"", L" ", L"\t"}) {
    std::wstring text;
    // Twelve cells give two numbers of two digits, 10 and 11. Were 10 cut to 1 it would repeat
    // cell 1, and a repeated number makes the decode throw.
    for (int i = 0; i < 12; ++i) text += (i ? L", " : L"") + std::to_wstring(i) + gap + L"(BC_1, *, internal, X)";
    SCOPED_TRACE(testing::Message() << "gap of " << std::wstring(gap).size());
    TBSDLEntity entity;
    entity.ParseBoundaryRegister(text);
    ASSERT_EQ(12u, entity.BoundaryCells.size());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(i, entity.BoundaryCells[std::size_t(i)]->CellNumber);
  }
}

// The pin has to be in the entity before the decode, which looks up each cell's port among the
// pins already there. "pa0" finds PA0 because case is ignored.
TEST(BoundaryRegister, CellsFindTheBuildersPinsByName) {
  TBSDLEntity entity;
  auto* pin = new TScanPin(&entity);
  pin->SetPinName(L"PA0");
  // Starts as something other than Normal so that the check below can see the decode change it
  // once cells are linked to the pin.
  pin->SetKind(eScanPinKind_Power);
  entity.AddPin(pin);
  entity.ParseBoundaryRegister(L"0 (BC_1, *, control, 1), 1 (BC_1, pa0, output3, X, 0, 1, Z), 2 (BC_4, PA0, input, X)");
  EXPECT_EQ(pin, entity.BoundaryCells[1]->Pin);
  EXPECT_EQ(pin, entity.BoundaryCells[2]->Pin);
  EXPECT_EQ(nullptr, entity.BoundaryCells[0]->Pin);
  // The link goes both ways: cells 1 and 2 point at the pin and the pin lists both. Cell 0 has the
  // port "*" and gets no pin.
  ASSERT_EQ(2u, pin->BoundaryCells.size());
  EXPECT_EQ(eScanPinKind_Normal, pin->Kind);
  // The fields are padded to fixed widths, so the blanks count. The port keeps the text's spelling
  // "pa0", while the part after "Pin:" is the pin's own name.
  EXPECT_EQ(L"1   (BC_1      ,pa0       ,Output3   ,X ,0   ,1 ,Z         , Pin:PA0",
            entity.BoundaryCells[1]->Description());
}

// A register that fails leaves the entity and its pins as they were: no pin
// keeps a cell that was freed.
TEST(BoundaryRegister, AFailedDecodeChangesNothing) {
  TBSDLEntity entity;
  auto* pin = new TScanPin(&entity);
  pin->SetPinName(L"PA0");
  entity.AddPin(pin);
  // A cell the builder added beforehand, there to show whether a failed decode replaces the list.
  auto* builders = new TBoundaryCell(&entity);
  entity.AddBoundaryCell(builders);
  // The cell number fits and PA0 matches the pin; only control 1 is missing from this register of
  // one cell. The failure thus comes in a text whose cell could otherwise have been linked to the
  // pin.
  EXPECT_THROW(entity.ParseBoundaryRegister(L"0 (BC_1, PA0, output3, X, 1, 0, Z)"), Exception);
  ASSERT_EQ(1u, entity.BoundaryCells.size());
  EXPECT_EQ(builders, entity.BoundaryCells[0].get());
  EXPECT_TRUE(pin->BoundaryCells.empty());
}

// A parsed entity's attributes, as the parser leaves them.
void AddAttribute(TBSDLEntity& entity, const wchar_t* designator, const wchar_t* expression) {
  // Attributes are found by designator without regard to case; the tests spell the same one
  // "boundary_length" and "Boundary_Length".
  auto* attribute = New<TVHDLAttribute>(nullptr);
  attribute->AttributeDesignator = designator;
  attribute->AttributeExpression = expression;
  entity.Attributes->AddObject(L"", attribute);
}

// Follows one entity through a failed decode, a retry that succeeds and a later call answered from
// the cells already made, then checks how a length is read with and without lazy evaluation.
TEST(BoundaryRegister, LazyProcessingOnFirstDemandAndAgainAfterAFailure) {
  TBSDLEntity entity;
  entity.UsingLazyEvaluation = true;
  AddAttribute(entity, L"boundary_length", L"232");
  AddAttribute(entity, L"BOUNDARY_REGISTER", L"5 (BC_1, *, internal, X)");
  ComRef<IDispatch> served(entity.GetImpl());
  // A register whose cells cannot be placed fails the cells' operations; the
  // length is the description's own attribute and is still answered.
  TCall length = Call(served.Get(), 503461);
  EXPECT_EQ(S_OK, length.Hr);
  EXPECT_EQ(232, length.Int());
  // The decode's exception does not cross the dispatch call: it arrives as a result code. Cell 5
  // in a register of one cell is what fails here.
  EXPECT_EQ(kE_UNEXPECTED, Call(served.Get(), 503469).Hr);  // GetBoundaryCellCount
  EXPECT_EQ(kE_UNEXPECTED, Call(served.Get(), 503464, {I4(0)}).Hr);  // GetBoundaryCell
  // The flag may be set only after a decode succeeds; set earlier, it would keep the next demand
  // from trying again.
  EXPECT_FALSE(entity.FProcessedBoundaryInfo);
  EXPECT_TRUE(entity.BoundaryCells.empty());
  // A later demand tries again from clean.
  static_cast<TVHDLAttribute*>(entity.Attributes->Objects(0))->AttributeExpression =
      L"0 (BC_1, *, control, 1),  1 (BC_1, PA0, output3, X, 0, 1, Z)";
  // This call itself runs the second decode, as nothing else asks for the cells after the
  // expression was changed.
  TCall count = Call(served.Get(), 503469);
  EXPECT_EQ(S_OK, count.Hr);
  EXPECT_EQ(2, count.Int());
  EXPECT_EQ(232, Call(served.Get(), 503461).Int());
  EXPECT_TRUE(entity.FProcessedBoundaryInfo);
  // Once processed, the attributes are not read again.
  static_cast<TVHDLAttribute*>(entity.Attributes->Objects(0))->AttributeExpression = L"";
  EXPECT_EQ(2, Call(served.Get(), 503469).Int());

  // Only a plain decimal number is taken as a length. The two hexadecimal spellings of 232, a word
  // and an empty text each give 0 and not an error.
  for (const wchar_t* length : {L"0xE8", L"$E8", L"twelve", L""}) {
    TBSDLEntity other;
    other.UsingLazyEvaluation = true;
    AddAttribute(other, L"Boundary_Length", length);
    ComRef<IDispatch> o(other.GetImpl());
    // The message prints the length of the attribute's text, 4, 3, 6 or 0 characters, which is
    // enough to tell which spelling failed.
    EXPECT_EQ(0, Call(o.Get(), 503461).Int()) << std::wstring(length).size();
  }
  // Without lazy evaluation the builder's value stands.
  TBSDLEntity built;
  // Lazy evaluation is left at its default here, so the attribute's 232 is ignored and the 7 set
  // directly is served.
  built.BoundaryLength = 7;
  AddAttribute(built, L"Boundary_Length", L"232");
  ComRef<IDispatch> b(built.GetImpl());
  EXPECT_EQ(7, Call(b.Get(), 503461).Int());
}

TEST(BoundaryScanDescriptions, EachKindOfObject) {
  TBSDLEntity entity;
  TBoundaryCell fresh(&entity);
  // A cell without a control ends after the safe bit, and no parenthesis closes the text. Kind and
  // function have no name yet but still fill their columns.
  EXPECT_EQ(L"-1  (          ,*         ,          ,X ", fresh.Description());
  EXPECT_EQ(fresh.Description(), fresh.ShortDescription());
  TBoundaryCell odd(&entity);  // values a program set outside their lists have no names
  odd.CellKind = TCellKind(-1);
  odd.CellFunction = TCellFunction(1000);
  odd.SafeBit = TBitValue(-5);
  // The values lie below and above their lists. Each one prints as blanks of the usual width, so
  // the columns stay aligned.
  EXPECT_EQ(L"-1  (          ,*         ,          ,  ", odd.Description());
  TScanPin pin(&entity);
  pin.SetPinName(L"TDI");
  pin.SetPinNumber(L"38");
  pin.SetDirection(eElectricInput);
  EXPECT_EQ(L" Pin Name:TDI          Number:38           IO:Input", pin.Description());
  EXPECT_EQ(L"TDI(38)-Input", pin.ShortDescription());
  // An unset name and number leave empty places around the brackets, and the direction of a new
  // pin reads as Passive.
  EXPECT_EQ(L"()-Passive", TScanPin(&entity).ShortDescription());
  // The two nearest values outside the list: one below the first, and the count itself, which is
  // one past the last.
  for (int outside : {-1, kPinElectricalCount}) {  // a direction a program set outside the list has no name
    pin.SetDirection(TPinElectrical(outside));
    EXPECT_EQ(L"TDI(38)-", pin.ShortDescription()) << outside;
    EXPECT_EQ(L" Pin Name:TDI          Number:38           IO:", pin.Description()) << outside;
  }
  TInstructionOpCode sample(&entity), extest(&entity);
  sample.SetInstructionName(L"SAMPLE");
  sample.SetOpCodePattern(L"0010");
  extest.SetInstructionName(L"EXTEST");
  extest.SetOpCodePattern(L"0000");
  EXPECT_EQ(L"SAMPLE(0010)", sample.Description());
  TRegisterAssociation boundary(&entity);
  boundary.SetRegisterName(L"BOUNDARY");
  // With no length set the bracketed number is left out but the blanks around it stay, hence three
  // before the parenthesis.
  EXPECT_EQ(L"BOUNDARY   ()", boundary.Description());
  boundary.SetRegisterLength(232);
  boundary.AddOpCode(&sample);
  boundary.AddOpCode(&extest);
  // Opcodes appear in the order they were added, each in its own description's form, joined by a
  // comma without a blank.
  EXPECT_EQ(L"BOUNDARY  [232] (SAMPLE(0010),EXTEST(0000))", boundary.Description());
  EXPECT_EQ(L"", TPinMapping(&entity).Description());
  EXPECT_EQ(4, TPinMapping(&entity).ObjectCode());
}

// An entity built as a builder builds it.
struct Built {
  // Has to be the first member: members are initialised in the order declared, and the objects
  // below are given its address.
  TBSDLEntity Entity;
  TScanPin* Tdi = new TScanPin(&Entity);
  TBoundaryCell* Cell = new TBoundaryCell(&Entity);
  TInstructionOpCode* Opcode = new TInstructionOpCode(&Entity);
  TRegisterAssociation* Register = new TRegisterAssociation(&Entity);
  TPinMapping* Mapping = new TPinMapping(&Entity);
  // Hands each object to the entity, which is why Built itself deletes none of them. An object
  // made here but not handed over would leak.
  Built() {
    Entity.Name = L"CHIP";
    Tdi->SetPinName(L"TDI");
    Tdi->SetKind(eScanPinKind_TDI);
    Entity.AddPin(Tdi);
    // The same pin object that the pin list holds, not a second one; a test compares the two by
    // address.
    Entity.TAP_TDI = Tdi;
    // Links the cell to the pin only. The pin's own list stays empty until AddBoundaryCell is
    // called on the pin, and a later test counts on that.
    Cell->SetPin(Tdi);
    Cell->SetCellNumber(0);
    Entity.AddBoundaryCell(Cell);
    Opcode->SetInstructionName(L"IDCODE");
    Entity.AddInstructionOpCode(Opcode);
    Register->AddOpCode(Opcode);
    Entity.AddRegisterAssociation(Register);
    // Mapping and pin are linked by separate calls, one for each direction; neither call is relied
    // on to make the other link.
    Mapping->SetScanPin(Tdi);
    Tdi->SetPinMapping(Mapping);
    Entity.PinMappings.emplace_back(Mapping);
  }
};

// A call on the model object goes to its adapters in turn: an id the first does not know passes to
// the next, and the caller sees kE_NOTIMPL only when none of them answers.
TEST(BoundaryScanDispatch, ModelObjectsForwardToTheirAdaptersInOrder) {
  Built b;
  IDispatch* pin = b.Tdi;  // the model object itself, as a TAP pin is handed out
  EXPECT_EQ(b.Tdi->Description(), Call(pin, 503427).Text());  // through the object adapter
  EXPECT_EQ(L"TDI", Call(pin, 503491).Text());                 // through the scan-pin adapter
  EXPECT_EQ(kE_NOTIMPL, Call(pin, 503501).Hr);                  // neither answers
  EXPECT_TRUE(Supports(pin, L"BSDLObject"));                    // its own adapter names every level
  IDispatch* entity = &b.Entity;
  EXPECT_EQ(L"CHIP", Call(entity, 503458).Text());
  // The entity refuses the description id that the pin answered above.
  EXPECT_EQ(kE_NOTIMPL, Call(entity, 503427).Hr);
}

// The host holds a TAP pin as the model object itself: asked what it is, the
// object names every service of its adapters, not only the first one's.
TEST(BoundaryScanDispatch, AModelObjectNamesTheServicesOfItsOwnAdapter) {
  Built b;
  struct Case {
    TBSDLObject* Object;
    const wchar_t* Service;
    bool Supported;
  } const cases[] = {
      {b.Tdi, L"BSDLObject", true},         {b.Tdi, L"ScanPin", true},
      {b.Tdi, L"BSDLValueHolder", true},    {b.Tdi, L"BoundaryCell", false},
      {b.Cell, L"BoundaryCell", true},      {b.Cell, L"BSDLValueHolder", true},
      {b.Opcode, L"InstructionOpCode", true}, {b.Opcode, L"BSDLValueHolder", false},
      {b.Register, L"RegisterAssociation", true}, {b.Mapping, L"PinMapping", true},
  };
  // Each service is asked for twice, at the object and at its adapter, because the host may hold
  // either one and both must give the same answer.
  for (const Case& c : cases) {
    const std::string service(c.Service, c.Service + wcslen(c.Service));
    EXPECT_EQ(c.Supported, Supports(c.Object, c.Service)) << service << " of the object";
    EXPECT_EQ(c.Supported, Supports(c.Object->GetImpl(), c.Service)) << service << " of its adapter";
  }
  // What the pin object says it is, it does.
  EXPECT_EQ(S_OK, Call(b.Tdi, kDispSetCurrentValue, {I4(3)}).Hr);
  // The value is stored in the model object, so it does not matter which of its adapters took the
  // call.
  EXPECT_EQ(3, b.Tdi->CurrentValue);
}

TEST(BoundaryScanDispatch, TheEntityAdapterServesItsLists) {
  Built b;
  IDispatch* served = b.Entity.GetImpl();
  EXPECT_EQ(1, Call(served, 503467).Int());
  // The indexed lists hand out an object's adapter, whereas the TAP pin below is handed out as the
  // model object. The two pointers differ, so they cannot stand in for each other in a comparison.
  EXPECT_EQ(b.Tdi->GetImpl(), Call(served, 503462, {I4(0)}).Dispatch());
  // With one pin in the list only index 0 is valid. Indexes on either side succeed with a null
  // object of dispatch type, so a caller has to test the object and not the result code.
  for (long index : {-1L, 1L}) {
    TCall outside = Call(served, 503462, {I4(index)});
    EXPECT_EQ(S_OK, outside.Hr);
    EXPECT_EQ(VT_DISPATCH, outside.Type());
    EXPECT_EQ(nullptr, outside.Dispatch());
  }
  EXPECT_EQ(static_cast<IDispatch*>(b.Tdi), Call(served, 503472).Dispatch());  // TDI: the pin itself
  EXPECT_EQ(nullptr, Call(served, 503473).Dispatch());                         // no TDO
  // Built adds only an IDCODE instruction, so the opcode asked for here is absent and -1 stands
  // for that.
  EXPECT_EQ(-1, Call(served, 503478).Int());                                   // no EXTEST opcode
  EXPECT_EQ(b.Mapping->GetImpl(), Call(served, 503463, {I4(0)}).Dispatch());
  EXPECT_EQ(b.Register->GetImpl(), Call(served, 503466, {I4(0)}).Dispatch());
  EXPECT_EQ(b.Cell->GetImpl(), Call(served, 503464, {I4(0)}).Dispatch());
  EXPECT_EQ(VT_R8, Call(served, 503484).Type());
  EXPECT_EQ(L"", Call(served, 503489).Text());

  // The objects' adapters link back.
  IDispatch* pin = b.Tdi->GetImpl();
  EXPECT_EQ(served, Call(pin, 503429).Dispatch());
  EXPECT_EQ(b.Mapping->GetImpl(), Call(pin, 503494).Dispatch());
  // Still 0 although the cell already names this pin: SetPin did not enter the cell in the pin's
  // list. The next call does, and the count becomes 1.
  EXPECT_EQ(0, Call(pin, 503495).Int());
  b.Tdi->AddBoundaryCell(b.Cell);
  EXPECT_EQ(1, Call(pin, 503495).Int());
  EXPECT_EQ(b.Cell->GetImpl(), Call(pin, 503496, {I4(0)}).Dispatch());
  EXPECT_EQ(pin, Call(b.Cell->GetImpl(), 503509).Dispatch());
  EXPECT_EQ(pin, Call(b.Mapping->GetImpl(), 503500).Dispatch());
  EXPECT_EQ(b.Opcode->GetImpl(), Call(b.Register->GetImpl(), 503518, {I4(0)}).Dispatch());
  EXPECT_EQ(nullptr, Call(b.Register->GetImpl(), 503518, {I4(1)}).Dispatch());
  EXPECT_EQ(L"IDCODE", Call(b.Opcode->GetImpl(), 503513).Text());
}

TEST(BoundaryScanDispatch, PinsAndCellsHoldACurrentValue) {
  Built b;
  for (IDispatch* holder : {b.Tdi->GetImpl(), b.Cell->GetImpl()}) {
    // The result is filled beforehand with a value the call has no reason to write, so that any
    // write to it by a method without a result would show.
    VARIANT result = Typed(VT_I4);
    result.lVal = 77;
    VARIANT arg = I4(1);
    EXPECT_EQ(S_OK, Invoke(holder, kDispSetCurrentValue, &arg, 1, &result));
    EXPECT_EQ(77, result.lVal);  // left as it was
    // Pins and cells take the value through the same id but give it back through different ones.
    EXPECT_EQ(1, Call(holder, holder == b.Tdi->GetImpl() ? 503497 : 503512).Int());
    // A known id with too few arguments is kE_UNEXPECTED; an id the object does not have is
    // kE_NOTIMPL, as the loop below checks.
    EXPECT_EQ(kE_UNEXPECTED, Call(holder, kDispSetCurrentValue).Hr);  // too few arguments
    EXPECT_TRUE(Supports(holder, L"BSDLValueHolder"));
    EXPECT_TRUE(Supports(holder, L"BSDLObject"));
  }
  EXPECT_EQ(1, b.Tdi->CurrentValue);
  for (IDispatch* other : {b.Mapping->GetImpl(), b.Opcode->GetImpl(), b.Register->GetImpl()}) {
    EXPECT_FALSE(Supports(other, L"BSDLValueHolder"));
    EXPECT_TRUE(Supports(other, L"BSDLObject"));
    EXPECT_EQ(kE_NOTIMPL, Call(other, kDispSetCurrentValue, {I4(1)}).Hr);
  }
  EXPECT_FALSE(Supports(b.Entity.GetImpl(), L"BSDLValueHolder"));
}

TEST(BoundaryScanDispatch, AnAdapterKeptAfterItsEntityAnswersUnexpected) {
  // Declared outside the inner block so that these references outlive the entity, which is
  // destroyed at the block's end.
  ComRef<IDispatch> entity, pin, cell;
  {
    Built b;
    entity = ComRef<IDispatch>(b.Entity.GetImpl());
    pin = ComRef<IDispatch>(b.Tdi->GetImpl());
    cell = ComRef<IDispatch>(b.Cell->GetImpl());
    EXPECT_EQ(L"TDI", Call(pin.Get(), 503491).Text());
  }
  // The adapters still exist, held by the references, but their model is gone. They have to report
  // that and not reach into freed memory.
  EXPECT_EQ(kE_UNEXPECTED, Call(entity.Get(), 503458).Hr);
  EXPECT_EQ(kE_UNEXPECTED, Call(pin.Get(), 503491).Hr);
  EXPECT_EQ(kE_UNEXPECTED, Call(pin.Get(), 503427).Hr);
  EXPECT_EQ(kE_UNEXPECTED, Call(cell.Get(), kDispSetCurrentValue, {I4(1)}).Hr);
  EXPECT_TRUE(Supports(pin.Get(), L"ScanPin"));  // naming its services needs no model
}

// A driver's objects are shared by the entities built from its descriptions:
// the entity an object was made for may go while another entity still lists
// it, and the host still holds the object's adapter.
TEST(BoundaryScanDispatch, AnObjectWhoseEntityWentAnswersNoEntity) {
  // Created before the guarded entity and read after its deletion, so it covers the whole time in
  // which the entity could be touched.
  TFreedObjectWatch watch;
  auto* maker = new TGuarded<TBSDLEntity>();
  TBSDLEntity other;
  // These pointers own the objects for the whole test. Both entities list the pin and the cell as
  // shared, so deleting the maker must not delete them.
  auto pin = std::make_unique<TScanPin>(maker);
  auto mapping = std::make_unique<TPinMapping>(maker);  // reached through the pin only, listed by no entity
  auto cell = std::make_unique<TBoundaryCell>(maker);
  pin->SetPinMapping(mapping.get());
  for (TBSDLEntity* e : {static_cast<TBSDLEntity*>(maker), &other}) {
    e->AddPin(pin.get(), kBSDLShared);
    e->AddBoundaryCell(cell.get(), kBSDLShared);
  }
  for (TBSDLObject* object : std::initializer_list<TBSDLObject*>{pin.get(), mapping.get(), cell.get()})
    EXPECT_EQ(maker->GetImpl(), Call(object->GetImpl(), 503429).Dispatch());
  // From here on the objects' link to their entity must be cleared, including that of the mapping,
  // which the maker reached only through the pin.
  delete maker;
  for (TBSDLObject* object : std::initializer_list<TBSDLObject*>{pin.get(), mapping.get(), cell.get()}) {
    const TCall entity = Call(object->GetImpl(), 503429);
    // The object itself is alive, so the call succeeds with a null entity. This differs from an
    // adapter whose own model went, which answers kE_UNEXPECTED.
    EXPECT_EQ(S_OK, entity.Hr);
    EXPECT_EQ(nullptr, entity.Dispatch());
  }
  EXPECT_EQ(nullptr, pin->Entity);
  EXPECT_EQ(0, watch.Touches());
  // The entity that still lists them serves them as before.
  EXPECT_EQ(pin->GetImpl(), Call(other.GetImpl(), 503462, {I4(0)}).Dispatch());
  // The owners above were declared after this entity and are destroyed before it. Emptying its
  // lists first leaves it no pointers to freed objects when its own turn comes.
  other.Pins.clear();
  other.BoundaryCells.clear();
}

}  // namespace
