/*
 * Serves a boundary-scan description to a host through small dispatch adapters and builds its
 * boundary cells from the register text. Each model object creates its adapters when it is
 * constructed and clears their back links when it is destroyed, so an adapter the host still holds
 * can outlive its object. A parsed entity decodes its register when the length or a cell is first
 * asked for: the text is split into cells, their numbering is checked, and they are then placed
 * and linked to pins and control cells. The rest locates description files, unzipping one if
 * needed, and supplies the parser that creates lazy entities.
 */
#include "Tovik.Classes.BSDL.h"

#include "Convert.h"
#include "Extension.XCeedApi.h"
#include "Files.h"
#include "ZUL.Util.h"

#include <algorithm>

namespace tvk {

namespace {

// ---- Adapters: each answers its served base from its model object; once the
// model object is gone it answers E_UNEXPECTED.

template <class T>
T& Linked(const TBSDLAdapterLink& link) {
  // Ex is an untyped pointer, so T must be exactly the type that was stored in it. Each adapter
  // stores and reads the same Model type; reading through a base or derived type would skip the
  // pointer adjustment a cast between them may need.
  if (!link.Ex) throw Exception(L"The boundary-scan object is gone");
  return *static_cast<T*>(link.Ex);
}

// A record over an object's adapter, or an empty record.
template <class R, class T>
R RecordOf(T* object) {
  // GetImpl gives the object's last adapter, the one of its own class, so a record of a scan pin
  // answers the scan pin operations and not just the common ones.
  return object ? R::FromPointer(object->GetImpl()) : R();
}

// These two overloads let Indexed serve both kinds of list: plain pointers, such as the cells of a
// pin, and the owning pointers in the entity's lists.
template <class T>
T* Plain(T* p) {
  return p;
}
template <class T, class D>
T* Plain(const std::unique_ptr<T, D>& p) {
  return p.get();
}

// Entry I of a list of model objects as a record; an empty one outside it.
template <class R, class List>
R Indexed(const List& list, int32_t index) {
  // An index outside the list is not an error: in a list of three entries, -1 and 3 both give an
  // empty record and the call still succeeds.
  if (index < 0 || std::size_t(index) >= list.size()) return R();
  return RecordOf<R>(Plain(list[std::size_t(index)]));
}

// The expression is evaluated inside the lambda given to Guard, so what Linked or a decode throws
// is raised there and not in the host's call. The result is converted to Type here, which also
// turns enumerations and sizes into integers.
#define TVK_ANSWER(Operation, Type, Expression) \
  HRESULT Operation(Type& Result) override { return Guard([&] { Result = Type(Expression); }); }
// The expression may use the parameter Index by that name, and must already yield a value
// assignable to Type.
#define TVK_ANSWER_AT(Operation, Type, Expression) \
  HRESULT Operation(int32_t Index, Type& Result) override { return Guard([&] { Result = Expression; }); }

// What every object adapter answers: the texts and the owning entity.
template <class Base, class Model>
class TObjectAdapter : public Base, public TBSDLAdapterLink {
public:
  explicit TObjectAdapter(Model* model) { Ex = model; }
  Model& M() const { return Linked<Model>(*this); }
  // M() is called anew for each answer, so an adapter notices at the next call that its object is
  // gone. The owning entity may be gone earlier: ForgetEntity then leaves FEntity null and the
  // answer is an empty record.
  TVK_ANSWER(GetDescription, WideString, M().Description())
  TVK_ANSWER(GetShortDescription, WideString, M().ShortDescription())
  TVK_ANSWER(GetEntity, IBSDLEntity, IBSDLEntity::FromPointer(M().FEntity ? M().FEntity->GetImpl() : nullptr))
};

using TBSDLObject_Impl = TObjectAdapter<TAbstractBSDLObject, TBSDLObject>;

// Scan pins and boundary cells also take their current value (509024) and
// name one more service.
template <class Base, class Model>
class TValueHolderAdapter : public TObjectAdapter<Base, Model> {
public:
  using TObjectAdapter<Base, Model>::TObjectAdapter;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr) override {
    // Only the write of the current value is handled here; every other id, reads of that value
    // included, takes the base's path.
    if (id != kDispSetCurrentValue) return Base::Invoke(id, iid, lcid, flags, params, result, excep, argErr);
    // A missing argument fails the call rather than storing a value never given.
    return Guard([&] { this->M().CurrentValue = ServedArgInt(TServedArgs(params).Arg(1)); });
  }
  // Adds one service name to those of the base, which is asked through the lambda, so the base's
  // names remain supported.
  HRESULT STDMETHODCALLTYPE SupportsService(BSTR ServiceName, ByteBool* Supported) override {
    return this->SupportsLevel(ServiceName, Supported, {L"BSDLValueHolder"},
                               [&](BSTR n, ByteBool* s) { return Base::SupportsService(n, s); });
  }
};

// Asking a pin for its cells does not decode the register. The list holds what AddBoundaryCell has
// put there so far, so the count can be 0 until the entity has processed its boundary information.
class TScanPin_Impl : public TValueHolderAdapter<TAbstractScanPin, TScanPin> {
public:
  using TValueHolderAdapter::TValueHolderAdapter;
  TVK_ANSWER(GetDirection, int32_t, M().Direction)
  TVK_ANSWER(GetPinName, WideString, M().PinName)
  TVK_ANSWER(GetPinNumber, WideString, M().PinNumber)
  TVK_ANSWER(GetKind, int32_t, M().Kind)
  TVK_ANSWER(GetPinMapping, IPinMapping, RecordOf<IPinMapping>(M().PinMapping))
  TVK_ANSWER(GetBoundaryCellCount, int32_t, M().BoundaryCells.size())
  TVK_ANSWER_AT(GetBoundaryCell, IBoundaryCell, Indexed<IBoundaryCell>(M().BoundaryCells, Index))
  TVK_ANSWER(GetCurrentValue, int32_t, M().CurrentValue)
};

// The pin, control cell and target cell are links that PlaceBoundaryCells or a builder sets; a
// link that is not set goes out as an empty record.
class TBoundaryCell_Impl : public TValueHolderAdapter<TAbstractBoundaryCell, TBoundaryCell> {
public:
  using TValueHolderAdapter::TValueHolderAdapter;
  TVK_ANSWER(GetCellNumber, int32_t, M().CellNumber)
  TVK_ANSWER(GetCellKind, int32_t, M().CellKind)
  TVK_ANSWER(GetPortId, WideString, M().PortId)
  TVK_ANSWER(GetCellFunction, int32_t, M().CellFunction)
  TVK_ANSWER(GetSafeBit, int32_t, M().SafeBit)
  TVK_ANSWER(GetControlCellNumber, int32_t, M().ControlCellNumber)
  TVK_ANSWER(GetDisableValue, int32_t, M().DisableValue)
  TVK_ANSWER(GetDisableResult, int32_t, M().DisableResult)
  TVK_ANSWER(GetPin, IScanPin, RecordOf<IScanPin>(M().Pin))
  TVK_ANSWER(GetControlCell, IBoundaryCell, RecordOf<IBoundaryCell>(M().ControlCell))
  TVK_ANSWER(GetTargetCell, IBoundaryCell, RecordOf<IBoundaryCell>(M().TargetCell))
  TVK_ANSWER(GetCurrentValue, int32_t, M().CurrentValue)
};

class TPinMapping_Impl : public TObjectAdapter<TAbstractPinMapping, TPinMapping> {
public:
  using TObjectAdapter::TObjectAdapter;
  TVK_ANSWER(GetPinName, WideString, M().PinName)
  TVK_ANSWER(GetPinNumber, WideString, M().PinNumber)
  TVK_ANSWER(GetScanPin, IScanPin, RecordOf<IScanPin>(M().ScanPin))
};

class TInstructionOpCode_Impl : public TObjectAdapter<TAbstractInstructionOpCode, TInstructionOpCode> {
public:
  using TObjectAdapter::TObjectAdapter;
  TVK_ANSWER(GetInstructionName, WideString, M().InstructionName)
  TVK_ANSWER(GetOpCodePattern, WideString, M().OpCodePattern)
};

class TRegisterAssociation_Impl : public TObjectAdapter<TAbstractRegisterAssociation, TRegisterAssociation> {
public:
  using TObjectAdapter::TObjectAdapter;
  TVK_ANSWER(GetRegisterName, WideString, M().RegisterName)
  TVK_ANSWER(GetRegisterLength, int32_t, M().RegisterLength)
  TVK_ANSWER(GetInstructionOpcodeCount, int32_t, M().InstructionOpCodes.size())
  TVK_ANSWER_AT(GetInstructionOpcode, IInstructionOpCode,
                Indexed<IInstructionOpCode>(M().InstructionOpCodes, Index))
};

// A TAP pin goes out as the model object itself, whose dispatch forwards to its adapters.
IScanPin PinItself(TScanPin* pin) { return pin ? IScanPin::FromPointer(static_cast<IDispatch*>(pin)) : IScanPin(); }

// Only the operations on boundary cells and on the length trigger the decode. The pins, mappings,
// opcodes and associations are served as they stand.
class TBSDLEntity_Impl : public TAbstractBSDLEntity, public TBSDLAdapterLink {
public:
  explicit TBSDLEntity_Impl(TBSDLEntity* entity) { Ex = entity; }
  TBSDLEntity& M() const { return Linked<TBSDLEntity>(*this); }
  // Decoded first, for the operations that read the boundary information.
  TBSDLEntity& Processed() const {
    // A register that cannot be placed throws here, before the list is touched, so the cell
    // operation fails instead of reporting an empty or partial register.
    M().ProcessBoundaryInfo();
    return M();
  }
  TVK_ANSWER(GetName, WideString, M().Name)
  TVK_ANSWER(GetInstructionLength, int32_t, M().InstructionLength)
  TVK_ANSWER(GetIdCode, uint32_t, M().IdCode)
  // The length is the description's own attribute: a register whose cells
  // cannot be placed fails the operations on its cells, not the length.
  HRESULT GetBoundaryLength(int32_t& Result) override {
    return Guard([&] {
      try {
        // Swallowing this exception is enough because ProcessBoundaryInfo stores the length before
        // it parses the register. Other exceptions still fail the call.
        M().ProcessBoundaryInfo();
      } catch (const EBoundaryRegister&) {
      }
      Result = M().BoundaryLength;
    });
  }
  TVK_ANSWER_AT(GetPin, IScanPin, Indexed<IScanPin>(M().Pins, Index))
  TVK_ANSWER_AT(GetPinMapping, IPinMapping, Indexed<IPinMapping>(M().PinMappings, Index))
  TVK_ANSWER_AT(GetBoundaryCell, IBoundaryCell, Indexed<IBoundaryCell>(Processed().BoundaryCells, Index))
  TVK_ANSWER_AT(GetInstructionOpcode, IInstructionOpCode, Indexed<IInstructionOpCode>(M().InstructionOpCodes, Index))
  TVK_ANSWER_AT(GetRegisterAssociation, IRegisterAssociation,
                Indexed<IRegisterAssociation>(M().RegisterAssociations, Index))
  TVK_ANSWER(GetPinCount, int32_t, M().Pins.size())
  TVK_ANSWER(GetPinMappingCount, int32_t, M().PinMappings.size())
  TVK_ANSWER(GetBoundaryCellCount, int32_t, Processed().BoundaryCells.size())
  TVK_ANSWER(GetInstructionOpcodeCount, int32_t, M().InstructionOpCodes.size())
  TVK_ANSWER(GetRegisterAssociationCount, int32_t, M().RegisterAssociations.size())
  TVK_ANSWER(GetPin_TDI, IScanPin, PinItself(M().TAP_TDI))
  TVK_ANSWER(GetPin_TDO, IScanPin, PinItself(M().TAP_TDO))
  TVK_ANSWER(GetPin_TMS, IScanPin, PinItself(M().TAP_TMS))
  TVK_ANSWER(GetPin_TCK, IScanPin, PinItself(M().TAP_TCK))
  TVK_ANSWER(GetPin_TRST, IScanPin, PinItself(M().TAP_TRST))
  TVK_ANSWER(GetInstruction_BYPASS, uint32_t, M().Instruction_BYPASS)
  TVK_ANSWER(GetInstruction_EXTEST, uint32_t, M().Instruction_EXTEST)
  TVK_ANSWER(GetInstruction_SAMPLE, uint32_t, M().Instruction_SAMPLE)
  TVK_ANSWER(GetInstruction_IDCODE, uint32_t, M().Instruction_IDCODE)
  TVK_ANSWER(GetInstruction_USERCODE, uint32_t, M().Instruction_USERCODE)
  TVK_ANSWER(GetInstruction_CLAMP, uint32_t, M().Instruction_CLAMP)
  TVK_ANSWER(GetInstruction_HIGHZ, uint32_t, M().Instruction_HIGHZ)
  TVK_ANSWER(GetScanClockMaxSpeed, double, M().ScanClockMaxSpeed)
  TVK_ANSWER(GetScanClockHaltMode, int32_t, M().ScanClockHaltMode)
  TVK_ANSWER(GetConformanceStatement, WideString, M().ConformanceStatement)
  TVK_ANSWER(GetCompliancePattern, WideString, M().CompliancePattern)
  TVK_ANSWER(GetDesignWarning, WideString, M().DesignWarning)
  TVK_ANSWER(GetFilename, WideString, M().Filename)
};

// The fields of a comma text: commas and blanks separate them, a double-quoted
// field keeps its blanks (a doubled quote inside stands for one).
std::vector<WideString> CommaFields(std::wstring_view text) {
  // Empty fields keep their place, since the caller reads fields by position: "a,,b" gives "a", an
  // empty field and "b". A blank alone also separates, so "a b" gives two fields.
  std::vector<WideString> fields;
  std::size_t p = 0;
  auto skipBlanks = [&] {
    while (p < text.size() && text[p] <= L' ') ++p;
  };
  skipBlanks();
  while (p < text.size()) {
    WideString field;
    if (text[p] == L'"') {
      for (++p; p < text.size(); ++p) {
        if (text[p] == L'"') {
          // Steps onto the second quote of a pair so that one quote is appended below; a single
          // quote ends the field. Without a closing quote the field runs to the end of the text.
          if (p + 1 < text.size() && text[p + 1] == L'"') ++p;
          else break;
        }
        field += text[p];
      }
      // Passes the closing quote; p is already at the end if there was none.
      if (p < text.size()) ++p;
    } else {
      while (p < text.size() && text[p] > L' ' && text[p] != L',') field += text[p++];
    }
    fields.push_back(field);
    skipBlanks();
    if (p < text.size() && text[p] == L',') {
      // A comma that is the last character is followed by one more, empty field, which the outer
      // loop would not produce because p then reaches the end: "a," gives "a" and an empty field.
      if (p + 1 == text.size()) fields.emplace_back();
      do ++p;
      while (p < text.size() && text[p] <= L' ');
    }
  }
  return fields;
}

// Blanks around the number are accepted. Text that does not convert gives the fallback, so a
// caller chooses one it can tell from a real value, such as -1 for a cell number.
int32_t DecimalOr(std::wstring_view text, int32_t fallback) {
  int32_t value = 0;
  return TryDecimalToInt(TrimText(text), value) ? value : fallback;
}

}  // namespace

// ---- TBSDLObject

TBSDLObject::TBSDLObject(TBSDLEntity* AEntity) : FEntity(AEntity) {
  // The entity lists the object so that its destructor can cut the link to it, and FMadeFor lets
  // the object take itself off that list if it goes first. An object made with no entity is in no
  // list.
  if (AEntity) {
    AEntity->FMadeObjects.insert(this);
    FMadeFor = AEntity;
  }
  // The base constructor runs first, so this common adapter comes first in the list and the one a
  // derived constructor adds comes last. Invoke and GetImpl both depend on that order.
  auto* adapter = New<TBSDLObject_Impl>(this);
  AddImplementor(adapter, *adapter);
}

TBSDLObject::~TBSDLObject() {
  if (FMadeFor) FMadeFor->FMadeObjects.erase(this);
  for (TImplementor& implementor : FImplementators) {
    // The link is cleared before the reference is released: the release may destroy the adapter
    // and the link with it, while an adapter the host still holds must no longer reach this
    // object.
    implementor.Link->Ex = nullptr;
    implementor.Dispatch->Release();
  }
}

void TBSDLObject::AddImplementor(TAbstractSupportService* adapter, TBSDLAdapterLink& link) {
  IDispatch* dispatch = adapter;
  // The counted reference also keeps the link valid, because the link is a part of the adapter and
  // is stored as a plain pointer.
  dispatch->AddRef();
  FImplementators.push_back({dispatch, &link});
}

// Needs at least one adapter, which the base constructor provides. While only that constructor has
// run, the result is the common adapter and not the one of the derived class.
IDispatch* TBSDLObject::GetImpl() const { return FImplementators.back().Dispatch; }

HRESULT STDMETHODCALLTYPE TBSDLObject::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                              VARIANT* result, EXCEPINFO* excep, UINT* argErr) {
  // The object's own dispatch is tried first, then the adapters until one returns S_OK. If none
  // does, the caller gets the result of the last one tried.
  HRESULT hr = TDispatchObjectNoRef::Invoke(id, iid, lcid, flags, params, result, excep, argErr);
  // Asked what it is, the object answers as its own adapter (the last), which
  // names every service of its line: the first names only the common ones and
  // would deny that a scan pin is one.
  const bool serviceQuestion = id == kDispSupportsService;
  const std::size_t count = FImplementators.size();
  for (std::size_t k = 0; k < count && hr != S_OK; ++k) {
    // With two adapters an ordinary call tries 0 and then 1, a service question 1 and then 0.
    const TImplementor& implementor = FImplementators[serviceQuestion ? count - 1 - k : k];
    hr = implementor.Dispatch->Invoke(id, iid, lcid, flags, params, result, excep, argErr);
  }
  return hr;
}

// The entity is held twice, in FEntity and in Entity; ForgetEntity has to clear both when the
// entity goes.
TScanPin::TScanPin(TBSDLEntity* AEntity) : TBSDLObject(AEntity), Entity(AEntity) {
  auto* adapter = New<TScanPin_Impl>(this);
  AddImplementor(adapter, *adapter);
}

WideString TScanPin::Description() {
  return L" Pin Name:" + PadRight(PinName, 12) + L" Number:" + PadRight(PinNumber, 12) + L" IO:" +
         WideString(NameIn(kPinElectricalNames, Direction));
}

WideString TScanPin::ShortDescription() {
  // A pin TDI with number 5 reads "TDI(5)-" followed by the name of its direction.
  return PinName + L"(" + PinNumber + L")-" + WideString(NameIn(kPinElectricalNames, Direction));
}

TBoundaryCell::TBoundaryCell(TBSDLEntity* AEntity) : TBSDLObject(AEntity) {
  auto* adapter = New<TBoundaryCell_Impl>(this);
  AddImplementor(adapter, *adapter);
}

// No closing parenthesis: the text is as the framework has always written it.
WideString TBoundaryCell::Description() {
  WideString text = PadRight(IntToStr(CellNumber), 4) + L"(" + PadRight(NameIn(kCellKindNames, CellKind), 10) +
                    L"," + PadRight(PortId, 10) + L"," + PadRight(NameIn(kCellFunctionNames, CellFunction), 10) +
                    L"," + PadRight(NameIn(kBitValueNames, SafeBit), 2);
  // A control cell number of -1 means none, and the text then ends after the safe bit. The control
  // number, disable value, disable result and pin name appear only for a cell that has a control
  // cell.
  if (ControlCellNumber >= 0) {
    text += L"," + PadRight(IntToStr(ControlCellNumber), 4) + L"," +
            PadRight(NameIn(kBitValueNames, DisableValue), 2) + L"," +
            PadRight(NameIn(kDisableResultNames, DisableResult), 10) + L",";
    if (Pin) text += L" Pin:" + Pin->PinName;
  }
  return text;
}

TPinMapping::TPinMapping(TBSDLEntity* AEntity) : TBSDLObject(AEntity) {
  auto* adapter = New<TPinMapping_Impl>(this);
  AddImplementor(adapter, *adapter);
}

TInstructionOpCode::TInstructionOpCode(TBSDLEntity* AEntity) : TBSDLObject(AEntity) {
  auto* adapter = New<TInstructionOpCode_Impl>(this);
  AddImplementor(adapter, *adapter);
}

TRegisterAssociation::TRegisterAssociation(TBSDLEntity* AEntity) : TBSDLObject(AEntity) {
  auto* adapter = New<TRegisterAssociation_Impl>(this);
  AddImplementor(adapter, *adapter);
}

WideString TRegisterAssociation::Description() {
  // A register of length 1 with the opcode BYPASS of pattern 1111 reads as the padded name
  // followed by "[1] (BYPASS(1111))". A length of 0 leaves out the brackets, and no opcodes leave
  // an empty pair of parentheses.
  WideString text = PadRight(RegisterName, 10);
  if (RegisterLength > 0) text += L"[" + IntToStr(RegisterLength) + L"]";
  text += L" (";
  for (std::size_t i = 0; i < InstructionOpCodes.size(); ++i) {
    if (i > 0) text += L",";
    text += InstructionOpCodes[i]->InstructionName + L"(" + InstructionOpCodes[i]->OpCodePattern + L")";
  }
  return text + L")";
}

// ---- TBSDLEntity

TBSDLEntity::TBSDLEntity() : TEntity(nullptr) { Initialize(L"", false); }

TBSDLEntity::TBSDLEntity(TBSDLParser* AParser, const WideString& AFilename) : TEntity(AParser) {
  // Lazy evaluation is what allows ProcessBoundaryInfo to act. An entity from the default
  // constructor has it off, so the cells and length its builder sets are not decoded over.
  Initialize(AFilename, true);
}

void TBSDLEntity::Initialize(const WideString& AFilename, bool lazy) {
  auto* adapter = New<TBSDLEntity_Impl>(this);
  // Impl holds the counted reference, and FImplLink points into the same adapter without counting.
  // It is valid only as long as Impl holds the adapter.
  Impl = ComRef<IDispatch>(static_cast<IDispatch*>(adapter));
  FImplLink = adapter;
  Name.clear();
  Filename = AFilename;
  UsingLazyEvaluation = lazy;
}

TBSDLEntity::~TBSDLEntity() {
  // An object made for this entity may outlive it (a driver's cache owns it):
  // it must not answer with, or reach through, an entity that is gone.
  for (TBSDLObject* object : FMadeObjects) {
    // With FMadeFor null, the objects freed below do not try to erase themselves from the list,
    // and a shared object that is destroyed later does not reach into this entity.
    object->FMadeFor = nullptr;
    object->ForgetEntity(this);
  }
  FMadeObjects.clear();
  // Frees the entries from first to last. For an entry added as shared the deleter does nothing,
  // so only the pointer is dropped. The plain pointers between pins and cells may dangle
  // meanwhile, which is harmless as the destructors do not follow them.
  auto freeInOrder = [](auto& list) {
    for (auto& object : list) object.reset();
    list.clear();
  };
  freeInOrder(Pins);
  freeInOrder(PinMappings);
  freeInOrder(BoundaryCells);
  freeInOrder(InstructionOpCodes);
  freeInOrder(RegisterAssociations);
  Instruction_Private.reset();
  // Must come before Impl is released, since that may destroy the adapter FImplLink points into.
  // An adapter the host still holds then answers as one whose object is gone.
  FImplLink->Ex = nullptr;
  Impl = ComRef<IDispatch>();
}

IDispatch* TBSDLEntity::GetImpl() const { return Impl.Get(); }

HRESULT STDMETHODCALLTYPE TBSDLEntity::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                              VARIANT* result, EXCEPINFO* excep, UINT* argErr) {
  HRESULT hr = TEntity::Invoke(id, iid, lcid, flags, params, result, excep, argErr);
  // The adapter is asked only when the entity's own dispatch does not return S_OK, and its result
  // then replaces the first one.
  if (hr != S_OK) hr = Impl->Invoke(id, iid, lcid, flags, params, result, excep, argErr);
  return hr;
}

TVHDLAttribute* TBSDLEntity::FindAttribute(std::wstring_view AttributeName) const {
  for (int i = 0; i < Attributes->Count(); ++i) {
    // The cast is unchecked: the attribute list must hold only TVHDLAttribute objects or nulls,
    // and nulls are skipped.
    auto* attribute = static_cast<TVHDLAttribute*>(Attributes->Objects(i));
    if (attribute && SameAsciiText(attribute->AttributeDesignator, AttributeName)) return attribute;
  }
  return nullptr;
}

void TBSDLEntity::ProcessBoundaryInfo() {
  if (!UsingLazyEvaluation || FProcessedBoundaryInfo) return;
  // Read before the register because parsing that may throw, and GetBoundaryLength relies on the
  // length being there even so. An expression that is not a number gives 0; a missing attribute
  // leaves the length as it was.
  if (auto* length = FindAttribute(kBSDLKeywords[kBSDL_BoundaryLength]))
    BoundaryLength = DecimalOr(length->AttributeExpression, 0);
  if (auto* boundary = FindAttribute(kBSDLKeywords[kBSDL_BoundaryRegister]))
    ParseBoundaryRegister(boundary->AttributeExpression);
  // Set last, so a throw leaves it false and the next demand tries again. That cannot add cells
  // twice, because the numbering is checked before any cell is placed. A description without a
  // register attribute also counts as processed.
  FProcessedBoundaryInfo = true;
}

// Reads entries such as "0 (BC_1, *, control, 1), 1 (BC_1, Q, output3, X, 0, 1, Z)", one per pass:
// the number before the parenthesis, then the fields inside it. Reading ends at the first entry
// that lacks a number or a closing parenthesis, and the cells collected up to there go on to be
// placed.
void TBSDLEntity::ParseBoundaryRegister(const WideString& Text) {
  const WideString s = TrimText(Text);
  std::vector<std::unique_ptr<TBoundaryCell>> cells;
  std::size_t p = 0;
  while (p < s.size()) {
    const std::size_t open = s.find(L'(', p);
    if (open == WideString::npos) break;
    std::size_t close = WideString::npos;
    // Depth counts the open parentheses, starting with the entry's own, so that an indexed port
    // does not end the entry. In "(BC_1, D(3), input, X)" it rises to 2 at "D(", falls to 1 after
    // the 3 and reaches 0 at the last character.
    for (std::size_t at = open + 1, depth = 1; at < s.size(); ++at) {
      if (s[at] == L'(') ++depth;
      else if (s[at] == L')' && --depth == 0) {
        close = at;
        break;
      }
    }
    if (close == WideString::npos) break;
    // Every character up to "(" belongs to the number: a register may write
    // "10(BC_1, ...)" with no blank, and dropping the last digit would make
    // it cell 1.
    const int32_t number = DecimalOr(std::wstring_view(s).substr(p, open - p), -1);
    if (number < 0) break;
    cells.push_back(ParseBoundaryCell(number, TrimText(std::wstring_view(s).substr(open + 1, close - open - 1))));
    p = close + 1;
    if (p >= s.size()) break;
    // Whatever stands between the closing parenthesis and the comma is passed over. After a final
    // comma the search for the next "(" fails and the loop ends.
    const std::size_t comma = s.find(L',', p);
    if (comma == WideString::npos) break;
    p = comma + 1;
    while (p < s.size() && s[p] == L' ') ++p;
  }
  PlaceBoundaryCells(cells);
}

std::unique_ptr<TBoundaryCell> TBSDLEntity::ParseBoundaryCell(int32_t Number, const WideString& Spec) {
  // The cell registers itself with this entity on construction and takes itself off again if it is
  // freed because the register is rejected.
  auto cell = std::make_unique<TBoundaryCell>(this);
  cell->AfterConstruction();
  cell->CellNumber = Number;
  const std::vector<WideString> fields = CommaFields(Spec);
  // A field the entry does not have yields null, so the cell keeps its default. An entry of four
  // fields, for example, leaves the control cell number at -1, which means none.
  auto field = [&](std::size_t i) -> const WideString* { return i < fields.size() ? &fields[i] : nullptr; };
  if (auto* f = field(0)) cell->CellKind = TCellKind(NameIndex(kCellKindNames, *f));
  if (auto* f = field(1)) cell->PortId = *f;
  if (auto* f = field(2)) cell->CellFunction = TCellFunction(NameIndex(kCellFunctionNames, *f));
  // The position in the name table is the enumeration's value, so the table and the enumeration
  // must keep the same order: "0" gives 1, "1" gives 2 and "X" gives 3. An unknown name gives 0.
  if (auto* f = field(3)) cell->SafeBit = TBitValue(NameIndex(kBitValueNames, *f));
  if (auto* f = field(4)) cell->ControlCellNumber = DecimalOr(*f, -1);
  if (auto* f = field(5)) cell->DisableValue = TBitValue(NameIndex(kBitValueNames, *f));
  if (auto* f = field(6)) cell->DisableResult = TDisableResult(NameIndex(kDisableResultNames, *f));
  return cell;
}

void TBSDLEntity::PlaceBoundaryCells(std::vector<std::unique_ptr<TBoundaryCell>>& NewCells) {
  // The register must number its cells 0 to N - 1, each once, and name no
  // control cell beyond them; otherwise nothing changes (NewCells are freed).
  const std::size_t n = NewCells.size();
  std::vector<bool> seen(n, false);
  // N numbers that are all below N and all different must be exactly 0 to N - 1, so these tests
  // suffice. With three cells, 0, 1, 3 fails on the range and 0, 1, 1 on the repeat. The parser
  // has already stopped at negative numbers, so the conversion to an unsigned type keeps the
  // value.
  for (const auto& cell : NewCells) {
    if (std::size_t(cell->CellNumber) >= n || seen[std::size_t(cell->CellNumber)] ||
        (cell->ControlCellNumber >= 0 && std::size_t(cell->ControlCellNumber) >= n))
      throw EBoundaryRegister(L"The boundary register does not number its cells 0 to " + IntToStr(int64_t(n) - 1));
    seen[std::size_t(cell->CellNumber)] = true;
  }
  // Cells placed after any that a builder added; numbers count within the register.
  const std::size_t base = BoundaryCells.size();
  BoundaryCells.resize(base + n);
  for (auto& cell : NewCells) {
    // With two cells already in the list, register cell 1 goes to index 3, whatever its position
    // in the text.
    const std::size_t at = base + std::size_t(cell->CellNumber);
    // Moving the pointer into this list converts its deleter to an owning TBSDLOwnership, so the
    // entity frees the cell.
    BoundaryCells[at] = std::move(cell);
  }
  NewCells.clear();
  // Linking waits until all cells are in place, because a cell may name a control cell with a
  // higher number than its own.
  for (std::size_t i = base; i < BoundaryCells.size(); ++i) {
    TBoundaryCell* cell = BoundaryCells[i].get();
    // The port's scan pin, from what a builder added (the parser adds none).
    if (cell->PortId != L"*") {
      auto pin = std::find_if(Pins.begin(), Pins.end(),
                              [&](const auto& p) { return SameAsciiText(p->PinName, cell->PortId); });
      if (pin != Pins.end()) {
        cell->Pin = pin->get();
        cell->Pin->AddBoundaryCell(cell);
        // A pin that has a boundary cell is treated as a normal pin, even if it was added as power
        // or ground.
        if (cell->Pin->Kind == eScanPinKind_Power || cell->Pin->Kind == eScanPinKind_Ground)
          cell->Pin->Kind = eScanPinKind_Normal;
      }
    }
    if (cell->ControlCellNumber >= 0) {
      // The number was checked against N above, and base shifts it past the cells added earlier.
      TBoundaryCell* control = BoundaryCells[base + std::size_t(cell->ControlCellNumber)].get();
      cell->ControlCell = control;
      // A control cell keeps a single target. If cells 1 and 2 both name cell 0, cell 0 ends up
      // with cell 2, the later one.
      control->TargetCell = cell;
    }
  }
}

// ---- File lookup

WideString TBSDLEntity::DetermineFullPath(const WideString& BSDLFileName, const WideString& DeviceVendorName,
                                          const WideString& DeviceFamilyName, const WideString& LibraryFolder) {
  if (!IsRelativePath(BSDLFileName)) return BSDLFileName;
  // The given folder takes precedence, and the library folder is asked for only when it is empty.
  // A relative "a.bsd" of vendor V and family F under C:\Lib becomes C:\Lib\BSDL\V\F\a.bsd.
  const WideString base = LibraryFolder.empty() ? GetLibraryFolder() : LibraryFolder;
  return AppendCharIfMissing(base, L'\\') + L"BSDL\\" + DeviceVendorName + L"\\" + DeviceFamilyName + L"\\" +
         BSDLFileName;
}

WideString TBSDLEntity::FindFullBSDLPath(const WideString& SourcePath) {
  // Cutting at a colon as well turns "C:a.bsd" into "a.bsd". A path that ends in a separator
  // leaves no name and finds nothing.
  const std::size_t cut = SourcePath.find_last_of(L"\\:");
  const WideString name = cut == WideString::npos ? SourcePath : SourcePath.substr(cut + 1);
  if (name.empty()) return {};
  if (FileExists(SourcePath)) return SourcePath;
  // Without a temporary folder the copy would be looked for, and unpacked, at the drive's root.
  const WideString temp = GetTempFolder();
  if (temp.empty()) return {};
  const WideString folder = AppendCharIfMissing(temp, L'\\');
  const WideString tempCopy = folder + name;
  // A copy from an earlier unpacking is reused by name, so the archive is opened only when there
  // is none.
  if (FileExists(tempCopy)) return tempCopy;
  const WideString zipName = ChangeFileExt(SourcePath, L".Zip");
  if (FileExists(zipName)) {
    // The return value is not needed, since the check for the file that follows decides. The
    // archive has to hold a file with the name that was asked for.
    UnzipArchiveToFolder(zipName, folder);
    if (FileExists(tempCopy)) return tempCopy;
  }
  return {};
}

bool UnzipArchiveToFolder(const WideString& ZipFileName, const WideString& Folder) {
  if (!FileExists(ZipFileName)) return false;
  // A name the library would take as another's opens or fills that other one.
  if (!ZipLibraryCanName(ZipFileName) || !ZipLibraryCanName(Folder)) return false;
  TXCeedZip zip(ZipFileName);
  // Drops the folders stored in the archive, so an entry "sub\a.bsd" lands directly in Folder,
  // where FindFullBSDLPath looks for it.
  zip.SetPreservePaths(false);
  zip.SetSkipIfExisting(false);
  zip.SetUnzipToFolder(Folder);
  zip.AddFilesToProcess(L"*.*");
  return zip.UnZip() == 0;
}

// ---- TBSDLParser

TBSDLParser::TBSDLParser(TStrings* ALines, TStringList* AEntities, const WideString& ADocumentPath)
    : TVHDLParser(AEntities, ADocumentPath), Lines(ALines) {}

void TBSDLParser::LogLine(const WideString& S) {
  TVHDLParser::LogLine(S);
  // Lines is a plain pointer held by the parser, so the list must exist for as long as lines may
  // be logged.
  if (Lines) Lines->Add(S);
}

// Makes the parser build boundary-scan entities. The document path becomes the entity's Filename,
// and the constructor used here turns lazy evaluation on.
TEntity* TBSDLParser::CreateEntity() { return New<TBSDLEntity>(this, DocumentPath); }

}  // namespace tvk
