/*
 * Reads VHDL text into entities with their ports, signals, component declarations and instances,
 * and links each instance's maps to them. Run walks the text and hands every entity and
 * architecture to ReadEntity or ReadArchitecture, whose TEntity methods then pull tokens from the
 * parser. Peek methods choose the branch without moving on; Expect methods consume a token or
 * throw, and a throw ends the run. Names are filed upper-cased in lists as they are read, so a
 * declaration has to stand before the architecture or instance that names it. A log is written
 * alongside.
 */
#include "Tovik.Classes.VHDL.h"

#include "Application.h"
#include "Convert.h"
#include "Extension.Images.h"
#include "Files.h"
#include "ZUL.HostModules.h"
#include "ZUL.Param.h"
#include "ZUL.Util.h"

#include <algorithm>

namespace tvk {

using namespace vhdl;

namespace {

// The characters that start an identifier: ASCII letters and the underscore. Digits are left out
// because they start a number.
constexpr TCharSet kLetters = TCharSet::Range(L'A', L'Z') | TCharSet::Range(L'a', L'z') | TCharSet::Of(L"_");
// The characters that start a special symbol (and may continue one).
constexpr TCharSet kSpecialChars = TCharSet::Of(L"\"&'()*+,-./:;<=>|");

// Keyword numbers that may name the entity class of an attribute specification.
constexpr int kEntityClasses[] = {kArchitecture, kComponent, kConfiguration, kConstant, kEntity,
                                  kFunction,     kLabel,     kLiteral,       kPackage,  kProcedure,
                                  kSignal,       kSubtype,   kType,          kUnits,    kVariable};

bool IsOneOf(int word, std::initializer_list<int> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// "(E1)" or "(E1 to E2)", or nothing without a direction.
WideString RangeText(int32_t direction, const WideString& e1, const WideString& e2) {
  // Direction -1 means that no range was given. Otherwise it is the keyword number of "to" or
  // "downto", which is why VHDLKeyword can print it.
  if (direction == -1) return {};
  if (e1 == e2) return L"(" + e1 + L")";
  return L"(" + e1 + L" " + WideString(VHDLKeyword(direction)) + L" " + e2 + L")";
}

// Frees the objects of List in index order, then the list.
void FreeObjectList(std::unique_ptr<TSortedStringList>& list) {
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) delete list->Objects(i);
  list.reset();
}

// The object under Key in List, as T, or null.
template <class T>
T* FindIn(const TStringList& list, std::wstring_view key) {
  // The cast is unchecked, so T must be the type that the list is filled with. Except for tables
  // filled with empty keys, callers pass the key upper-cased, as the declarations are registered.
  int index = 0;
  return list.Find(key, index) ? static_cast<T*>(list.Objects(index)) : nullptr;
}

// The parts of a slice text "N(R)": N and R trimmed; false without "(" and ")".
bool SplitSlice(const WideString& x, WideString& name, WideString& range) {
  // X comes from the two-limit ExpectExpression, which joins tokens without blanks. "DATA(7 downto
  // 0)" arrives as "DATA(7downto0)" and gives the name "DATA" and the range "7downto0".
  std::size_t open = x.find(L'('), close = x.find(L')');
  if (open == WideString::npos || close == WideString::npos) return false;
  name = TrimText(std::wstring_view(x).substr(0, open));
  range = close > open ? TrimText(std::wstring_view(x).substr(open + 1, close - open - 1)) : WideString();
  return true;
}

// "[left..right]": R split at its first "DOWNTO", else its first "TO"
// (searched upper-cased, so also inside names); both R without either.
WideString SliceBounds(const WideString& range) {
  // Positions found in the upper-cased copy are used on the original text, so both must have the
  // same length. "7downto0" finds "DOWNTO" at 1 and gives "[7..0]"; a single index "3" finds
  // neither word and gives "[3..3]".
  const WideString upper = UpperCaseText(range);
  WideString left = range, right = range;
  // "DOWNTO" has to be searched first: it contains "TO", and a search for that alone would split
  // "7downto0" inside the word.
  std::size_t at = upper.find(L"DOWNTO"), length = 6;
  if (at == WideString::npos) at = upper.find(L"TO"), length = 2;
  if (at != WideString::npos) {
    left = range.substr(0, at);
    right = range.substr(at + length);
  }
  right = TrimText(right).substr(0, 255);
  return L"[" + TrimText(left) + L".." + right + L"]";
}

// Pane 3 of the host's status bar shows what is being read. It only shows
// progress: a host that fails it does not stop the read.
void ShowReadProgress(const WideString& text) noexcept {
  try {
    SetStatusBarText(3, text);
  } catch (...) {
  }
}

}  // namespace


// A number outside the table, such as the -1 that stands for "no reserved word", gives an empty
// text, so callers may pass the result of a failed look-up.
std::wstring_view VHDLKeyword(int number) {
  return number >= 0 && number < int(kVHDLKeywords.size()) ? kVHDLKeywords[std::size_t(number)] : L"";
}

// Cuts all characters up to and including the blank at both ends, so tabs and other control
// characters go too. Text made up only of these becomes empty.
WideString TrimText(std::wstring_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && text[first] <= L' ') ++first;
  while (last > first && text[last - 1] <= L' ') --last;
  return WideString(text.substr(first, last - first));
}

// Accepts an optional sign and then digits only; empty text, a lone sign and blanks inside or
// around the number are refused. Value is written only on success, so the caller's default
// survives a failure.
bool TryDecimalToInt(std::wstring_view text, int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
    v = v * 10 + (text[i] - L'0');
    // One more than INT32_MAX is let through here because "-2147483648" needs that magnitude
    // before its sign is applied; the check after the loop refuses the same digits without a
    // minus. Stopping here also keeps the 64-bit sum from overflowing on long input.
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = int32_t(v);
  return true;
}

// Takes the outer quotes off and turns each joint between concatenated literals into a blank:
// "AB"&"CD" becomes AB CD. This relies on the expression having been collected without blanks
// around the ampersand. Text that is not quoted at both ends, or has two characters or fewer,
// comes back unchanged.
WideString StripStringLiteral(const WideString& S) {
  if (S.size() <= 2 || S.front() != L'"' || S.back() != L'"') return S;
  WideString inner = S.substr(1, S.size() - 2), out;
  for (std::size_t i = 0; i < inner.size();) {
    if (inner.compare(i, 3, L"\"&\"") == 0) {
      out += L' ';
      i += 3;
    } else {
      out += inner[i++];
    }
  }
  return TrimText(out);
}

// ---- TVHDLObject

TVHDLObject::TVHDLObject(TVHDLParser* AParser) : Parser(AParser) { TakePosition(); }

// The tokenizer counts lines and columns from 0, the stored position counts from 1. Without a
// parser the fields keep what they had.
void TVHDLObject::TakePosition() {
  if (!Parser) return;
  LineNumber = Parser->LinePos() + 1;
  ColumnNumber = Parser->TokenCharPos() + 1;
}

void TVHDLObject::LogLine(const WideString& S) const {
  if (Parser) Parser->LogLine(S);
}

// ---- Interface elements

WideString TInterfaceElement::ElementText() const {
  WideString text = FName + L" " + WideString(NameIn(kPinElectricalNames, FMode)) + L" : " + SubTypeIndication +
                    RangeText(FArrayDirection, Expression1, Expression2);
  if (!DefaultValue.empty()) text += L" := " + DefaultValue;
  return text;
}

WideString TInterfaceElement::GetState_StringDescriptor() { return ElementText(); }

WideString TInterfaceElement::GetState_AsSchematicId() {
  // The first bound may carry a leading blank from the three-limit ExpectExpression while the
  // second has none, so both are trimmed before they are compared. The trimmed texts stay in the
  // element.
  Expression1 = TrimText(Expression1);
  Expression2 = TrimText(Expression2);
  if (FArrayDirection == -1) return FName;
  // By example: 7 downto 0 gives DATA[7..0], the single index 3 gives DATA3, and the single index
  // N, which is no number, gives DATA(N).
  if (Expression1 != Expression2) return FName + L"[" + Expression1 + L".." + Expression2 + L"]";
  int32_t index = 0;
  if (!TryDecimalToInt(Expression1, index)) return FName + L"(" + Expression1 + L")";
  return FName + Expression1;
}

TVHDLGeneric::TVHDLGeneric(TVHDLParser* AParser) : TInterfaceElement(AParser) {
  ElementKind = eElementGenericDeclaration;
}

TVHDLSignal::TVHDLSignal(TVHDLParser* AParser) : TMappedElement(AParser) { ElementKind = eElementSignalDeclaration; }

TVHDLPort::TVHDLPort(TVHDLParser* AParser) : TMappedElement(AParser) { ElementKind = eElementPortDeclaration; }

// ---- Association elements

TAssociationElement::TAssociationElement(TVHDLParser* AParser, TComponentInstance* AComponentInstance)
    : TVHDLObject(AParser), ComponentInstance(AComponentInstance) {}

WideString TAssociationElement::GetState_StringDescriptor() {
  WideString actual, formal;
  if (SignalOrPort) {
    actual = SignalOrPort->FName + L"(" + WideString(NameIn(kElementKindNames, SignalOrPort->ElementKind)) + L")" +
             RangeText(Actual_ArrayDirection, Actual_Expression1, Actual_Expression2);
  }
  // Names the formal side as instance, hyphen, port, for example U1-CLK. It stays empty when the
  // association has no declared port, as a generic map may have.
  if (VHDLPort) formal = (ComponentInstance ? ComponentInstance->Name : WideString()) + L"-" + VHDLPort->FName;
  return WideString(NameIn(kElementKindNames, ElementKind)) + L" " + formal + L" " +
         WideString(VHDLKeyword(kArrow)) + L" " + actual;
}

TMappedPort::TMappedPort(TVHDLParser* AParser, TComponentInstance* AComponentInstance)
    : TAssociationElement(AParser, AComponentInstance) {
  ElementKind = eElementPortMap;
}

TMappedGeneric::TMappedGeneric(TVHDLParser* AParser, TComponentInstance* AComponentInstance)
    : TAssociationElement(AParser, AComponentInstance) {
  ElementKind = eElementGenericMap;
}

// ---- TEntity

TEntity::TEntity(TVHDLParser* AParser) : TVHDLObject(AParser) {}

TEntity::~TEntity() {
  // Order matters to the destructors: ports and signals are gone before the component instances
  // are freed, although the instances' association elements still point at them. No destructor on
  // either side may follow those links. The component declarations go last, after the instances
  // that refer to them.
  for (auto* list : {&Generics, &Attributes, &Constants, &Ports, &Signals, &ComponentInstances,
                     &ComponentDeclarations})
    FreeObjectList(*list);
}

// Every reading method gets the parser through here, so an entity made without one fails with an
// exception instead of a null access.
TVHDLParser& TEntity::P() const {
  if (!Parser) throw Exception(L"The entity has no parser to read from");
  return *Parser;
}

// Reads "end", the unit's keyword, an optional name and the semicolon. The keyword may be left out
// unless WordRequired is set, as it is for components. The name is passed without being compared
// with the unit's own name.
void TEntity::ReadEnd(int Word, bool WordRequired) {
  TVHDLParser& p = P();
  p.ExpectReservedWord(kEnd);
  if (WordRequired) p.ExpectReservedWord(Word);
  else if (p.PeekReservedWord() == Word) p.NextReservedWord();
  if (p.PeekValidToken() == tokIdentifier) p.ExpectIdentifier();
  p.ExpectReservedWord(kSemicolon);
}

void TEntity::Read() {
  TVHDLParser& p = P();
  p.ExpectReservedWord(kEntity);
  Name = p.ExpectIdentifier();
  // The object was created before its header was consumed, so its first position lies ahead of the
  // unit. Taking it again here places the entity at its name.
  TakePosition();
  p.ExpectReservedWord(kIs);
  while (!p.AtEnd()) {
    switch (p.PeekReservedWord()) {
      case kAttribute: ReadAttribute(); break;
      case kBegin: p.NextReservedWord(); break;
      case kConstant: ReadConstant(); break;
      case kGeneric: ReadGenericDeclaration(); break;
      case kPort: ReadPortDeclaration(); break;
      case kSignal: ReadSignalDeclaration(); break;
      case kEnd: ReadEnd(kEntity, false); return;
      // Anything not handled is passed one token at a time. This also takes the semicolon that an
      // attribute specification leaves behind.
      default: p.NextValidToken();
    }
  }
  // The text ended before the entity's "end": a description cut short is
  // refused, not read as a whole one.
  ReadEnd(kEntity, false);
}

void TEntity::ReadArchitecture() {
  TVHDLParser& p = P();
  p.ExpectReservedWord(kArchitecture);
  p.ExpectIdentifier();
  p.ExpectReservedWord(kOf);
  p.ExpectIdentifier();
  p.ExpectReservedWord(kIs);
  while (!p.AtEnd()) {
    switch (p.PeekReservedWord()) {
      case kAttribute: ReadAttribute(); break;
      case kBegin:
        // The statement part returns in front of "end" without consuming it, so this loop meets
        // the word next and finishes through ReadEnd. If the text ran out instead, the loop ends
        // and the ReadEnd below it fails.
        p.NextReservedWord();
        ReadArchitectureStatementPart();
        break;
      case kComponent: ReadComponentDeclaration(); break;
      case kSignal: ReadSignalDeclaration(); break;
      case kEnd: ReadEnd(kArchitecture, false); return;
      default: p.NextValidToken();
    }
  }
  ReadEnd(kArchitecture, false);  // cut short, as an entity can be
}

void TEntity::ReadAttribute() {
  // Owned by the list before it reads, so an error loses nothing.
  auto* attribute = New<TVHDLAttribute>(Parser);
  Attributes->AddObject(L"", attribute);
  attribute->ReadAttributeDeclaration();
}

void TEntity::ReadConstant() {
  auto* constant = New<TVHDLConstant>(Parser);
  Constants->AddObject(L"", constant);
  constant->ReadConstantDeclaration();
}

void TEntity::ReadGenericDeclaration() {
  TVHDLParser& p = P();
  p.ExpectReservedWord(kGeneric);
  p.ExpectReservedWord(kOpenParen);
  ReadInterfaceList(eElementGenericDeclaration);
  p.ExpectReservedWord(kCloseParen);
  p.ExpectReservedWord(kSemicolon);
}

void TEntity::ReadPortDeclaration() {
  TVHDLParser& p = P();
  p.ExpectReservedWord(kPort);
  p.ExpectReservedWord(kOpenParen);
  // An empty port list "()" is accepted here; a generic list has no such test and needs at least
  // one element.
  if (p.PeekReservedWord() != kCloseParen) ReadInterfaceList(eElementPortDeclaration);
  p.ExpectReservedWord(kCloseParen);
  p.ExpectReservedWord(kSemicolon);
}

void TEntity::ReadSignalDeclaration() {
  TVHDLParser& p = P();
  p.ExpectReservedWord(kSignal);
  ReadInterfaceElement(eElementSignalDeclaration);
  p.ExpectReservedWord(kSemicolon);
}

void TEntity::ReadInterfaceList(TElementKind Kind) {
  ReadInterfaceElement(Kind);
  // The semicolon separates elements and does not end the list, so a further element must follow
  // each one. The closing parenthesis is left for the caller.
  while (P().PeekReservedWord() == kSemicolon) {
    P().NextReservedWord();
    ReadInterfaceElement(Kind);
  }
}

// Reads one declaration such as "A, B : in std_logic_vector(7 downto 0) := X" for ports, generics
// and signals alike. All names before the colon get the same mode, type, range and default value;
// each has its own object, which keeps the position of its name.
void TEntity::ReadInterfaceElement(TElementKind Kind) {
  TVHDLParser& p = P();
  // The new elements belong to this list until they join the entity's.
  TStringList names;
  names.SetOwnsObjects(true);
  p.ReadInterfaceElementIdentifierList(names, Kind);
  p.ExpectReservedWord(kColon);

  // No mode reads as "inout"; "buffer" is taken for an open collector.
  TPinElectrical mode = eElectricIO;
  bool modeGiven = true;
  switch (p.PeekReservedWord()) {
    case kIn: mode = eElectricInput; break;
    case kOut: mode = eElectricOutput; break;
    case kInout:
    case kLinkage: mode = eElectricIO; break;
    case kBuffer: mode = eElectricOpenCollector; break;
    default: modeGiven = false;
  }
  if (modeGiven) p.NextReservedWord();

  const WideString typeMark = p.ExpectIdentifier();
  WideString e1, e2, defaultValue;
  int32_t direction = -1;
  const int next = p.PeekReservedWord();
  if (next == kOpenParen) {
    p.NextReservedWord();
    // For "(7 downto 0)" this gives " 7", with the blank that the three-limit form puts before
    // each token, then direction kDownto and "0" as the second bound.
    e1 = p.ExpectExpression(kTo, kDownto, kCloseParen);
    direction = p.PeekReservedWord();
    if (direction == kDownto || direction == kTo) {
      p.NextReservedWord();
      e2 = p.ExpectExpression(kCloseParen, kCloseParen);
    } else {
      // A single index such as "(3)" is stored as a range from 3 to 3. Direction must not stay at
      // the parenthesis that was just peeked, and -1 would say that there is no range.
      direction = kTo;
      e2 = e1;
    }
    p.ExpectReservedWord(kCloseParen);
  } else if (next == kRange) {
    p.NextReservedWord();
    // A range constraint such as "range 0 to 15" is kept in the same fields as an index range:
    // "0", kTo and "15". Without a direction word it counts as no range.
    e1 = p.ExpectExpression(kTo, kDownto);
    direction = p.PeekReservedWord();
    if (direction == kDownto || direction == kTo) {
      p.NextReservedWord();
      e2 = p.ExpectExpression(kSemicolon, kCloseParen);
    } else {
      direction = -1;
      e2 = e1;
    }
  }
  if (p.PeekReservedWord() == kAssign) {
    p.NextReservedWord();
    defaultValue = p.ExpectExpression(kSemicolon, kCloseParen);
  }

  TSortedStringList* target = Kind == eElementPortDeclaration      ? Ports.get()
                              : Kind == eElementGenericDeclaration ? Generics.get()
                                                                   : Signals.get();
  // From here the elements pass to the entity's list. The temporary list must give up ownership
  // first, or its end would free objects that the entity now holds.
  names.SetOwnsObjects(false);
  for (int i = 0; i < names.Count(); ++i) {
    auto* element = static_cast<TInterfaceElement*>(names.Objects(i));
    names.PutObject(i, nullptr);
    // The count before the insertion is the element's place in declaration order. The target list
    // is sorted by name, so this is the only record of that order, and positional maps depend on
    // it: ports declared as B, A get 0 and 1 although A sorts first.
    element->ElementIndex = target->Count();
    target->AddObject(UpperCaseText(names.Get(i)), element);
    element->FName = names.Get(i);
    element->FMode = mode;
    element->SubTypeIndication = typeMark;
    element->Expression1 = e1;
    element->Expression2 = e2;
    element->FArrayDirection = direction;
    element->DefaultValue = defaultValue;
  }
}

void TEntity::ReadComponentDeclaration() {
  TVHDLParser& p = P();
  // The name is read ahead because the duplicate check and the list key need it, while Read
  // consumes the header from the keyword on.
  const WideString name = UpperCaseText(p.LookAheadName(kComponent));
  ShowReadProgress(L"Component Declaration:" + name);
  if (FindIn<TComponentDeclaration>(*ComponentDeclarations, name))
    p.FailAtName(kComponent, L"Component " + name + L" Redeclared");
  LogLine(L"Component Declaration :" + name);
  auto* declaration = New<TComponentDeclaration>(Parser);
  // Registered before it is read, so the list owns the declaration even when Read throws.
  ComponentDeclarations->AddObject(name, declaration);
  declaration->Read();
}

void TComponentDeclaration::Read() {
  TVHDLParser& p = P();
  p.ExpectReservedWord(kComponent);
  Name = p.ExpectIdentifier();
  TakePosition();
  // "is" may be present or absent after a component's name, whereas an entity must have it.
  if (p.PeekReservedWord() == kIs) p.NextReservedWord();
  while (!p.AtEnd()) {
    switch (p.PeekReservedWord()) {
      case kGeneric: ReadGenericDeclaration(); break;
      case kPort: ReadPortDeclaration(); break;
      case kBegin: p.NextReservedWord(); break;
      case kEnd: ReadEnd(kComponent, true); return;
      default: p.NextValidToken();
    }
  }
  ReadEnd(kComponent, true);  // cut short, as an entity can be
}

// Tells statements apart by their first tokens: an identifier is either a label, when a colon
// follows, or the target of an assignment. Processes and blocks are passed over, instances of
// declared components are read, and assignments are checked and logged. Tokens that fit none of
// these are passed one at a time until "end" or the end of the text.
void TEntity::ReadArchitectureStatementPart() {
  TVHDLParser& p = P();
  for (;;) {
    if (p.AtEnd()) return;
    const int word = p.PeekReservedWord();
    if (word == kEnd) return;
    const bool identifier = p.PeekValidToken() == tokIdentifier;
    if (!identifier && !IsOneOf(word, {kAttribute, kBlock, kComponent, kConfiguration, kEntity, kProcess})) {
      p.NextValidToken();
      continue;
    }
    WideString label, componentType;
    bool labelled = false;
    if (identifier) {
      label = UpperCaseText(p.ExpectIdentifier());
      if (p.PeekReservedWord() == kColon) {
        p.NextReservedWord();
        // Only peeked, so the name is still there for whichever branch takes the statement. It is
        // empty when a keyword such as "process" follows the label.
        componentType = p.PeekIdentifier();
        labelled = true;
      }
    }
    switch (p.PeekReservedWord()) {
      case kProcess: ReadProcessStatement(label); continue;
      case kBlock: ReadBlockStatement(label); continue;
      // Refused at the keyword itself, where the position sends the user.
      case kComponent:
        p.NextReservedWord();
        p.Fail(L"Component keyword not supported in component instances");
      case kEntity:
        p.NextReservedWord();
        p.Fail(L"Entity Instances Not Supported");
      case kConfiguration:
        p.NextReservedWord();
        p.Fail(L"Configurations Not Supported");
      default: break;
    }
    // A label before a name counts as an instance only if that component was declared earlier;
    // otherwise the statement is tried as a labelled assignment.
    if (labelled && FindIn<TComponentDeclaration>(*ComponentDeclarations, componentType)) {
      ReadComponentInstance(p.ExpectIdentifier(), label);
      continue;
    }
    // In "L1 : A <= B" the target A is still to be read, while in "A <= B" it was already taken as
    // the label. After a label, anything that reaches this line without being an identifier is
    // refused.
    const WideString target = labelled ? p.ExpectIdentifier() : label;
    // Without "<=" directly behind the name this is no assignment that is read here, so one token
    // is passed and the scan goes on.
    if (p.PeekReservedWord() != kLessEqual) {
      p.NextValidToken();
      continue;
    }
    const WideString key = UpperCaseText(target);
    // Signals are searched before ports, so a signal is taken when both lists hold the name. A
    // target in neither list is an error, whereas an unknown right-hand side is only logged.
    if (auto* signal = FindIn<TVHDLSignal>(*Signals, key)) ReadSignalAssignment(*signal);
    else if (auto* port = FindIn<TVHDLPort>(*Ports, key)) ReadPortAssignment(*port);
    else p.Fail(L"Unrecognized Assignment " + target);
  }
}

void TEntity::ReadProcessStatement(const WideString&) {
  TVHDLParser& p = P();
  p.ExpectReservedWord(kProcess);
  if (p.PeekReservedWord() == kOpenParen) {
    p.NextReservedWord();
    TStringList sensitivity;  // not kept
    p.ReadIdentifierList(sensitivity);
    p.ExpectReservedWord(kCloseParen);
  }
  // The body is not kept. The next "process" word is the one in "end process", and the skip stops
  // in front of it. If the text ends first, the skip's result is not looked at; the
  // ExpectReservedWord that follows fails.
  p.SkipToReservedWords(kProcess, kProcess);
  p.ExpectReservedWord(kProcess);
  if (p.PeekValidToken() == tokIdentifier) p.ExpectIdentifier();
  p.ExpectReservedWord(kSemicolon);
}

void TEntity::ReadBlockStatement(const WideString&) {
  TVHDLParser& p = P();
  p.ExpectReservedWord(kBlock);
  // What stands between the two "block" words is passed like a process body, so assignments and
  // instances there do not reach the entity.
  p.SkipToReservedWords(kBlock, kBlock);
  p.ExpectReservedWord(kBlock);
  if (p.PeekValidToken() == tokIdentifier) p.ExpectIdentifier();
  p.ExpectReservedWord(kSemicolon);
}

void TEntity::ReadComponentInstance(const WideString& InstanceType, const WideString& InstanceName) {
  TVHDLParser& p = P();
  ShowReadProgress(L"Component Instance : " + InstanceName);
  auto instance = std::unique_ptr<TComponentInstance>(New<TComponentInstance>(Parser, this));
  instance->Name = InstanceName;
  instance->ComponentType = InstanceType;
  // Read depends on ComponentDeclaration and on the owning entity being set, because the maps are
  // resolved while they are read. The declaration therefore has to be found first.
  auto* declaration = FindIn<TComponentDeclaration>(*ComponentDeclarations, UpperCaseText(InstanceType));
  if (!declaration) p.Fail(L"Component Type " + InstanceType + L" Not Found");
  instance->ComponentDeclaration = declaration;
  LogLine(L"Component Instance:" + instance->Name + L" Type:" + declaration->Name);
  // Kept even when its maps fail to read: its elements may already be linked
  // into signals and ports, which must not point at freed objects.
  TComponentInstance* read = instance.get();
  ComponentInstances->AddObject(UpperCaseText(InstanceName), instance.release());
  read->Read();
}

void TEntity::ReadEntityInstance(const WideString& InstanceType, const WideString& InstanceName) {
  TVHDLParser& p = P();
  auto instance = std::unique_ptr<TEntityInstance>(New<TEntityInstance>(Parser, this));
  instance->Name = InstanceName;
  instance->ComponentType = InstanceType;
  auto* declaration = FindIn<TEntity>(*p.Entities, UpperCaseText(InstanceType));
  if (!declaration) p.Fail(L"Entity Type " + InstanceType + L" Not Found");
  instance->EntityDeclaration = declaration;
  ComponentInstances->AddObject(UpperCaseText(InstanceName), instance.release());
}

void TEntity::ReadSignalAssignment(TVHDLSignal& S) {
  TVHDLParser& p = P();
  p.ExpectReservedWord(kLessEqual);
  // The semicolon stays unread; the statement loop passes it as a token of no interest. The
  // assignment itself is only logged, and no link between the signal and a port is stored.
  const WideString x = p.ExpectExpression(kSemicolon, kSemicolon);
  WideString name, range;
  // The whole text is tried as a port name first, then as a slice. "DATA(7 downto 0)" is no port
  // name, but it splits into the port DATA and is logged with [7..0] behind it.
  if (auto* port = FindIn<TVHDLPort>(*Ports, UpperCaseText(x))) {
    LogLine(L"SignalConnectedToPort:" + S.GetState_StringDescriptor() + L" To " + port->GetState_StringDescriptor());
  } else if (SplitSlice(x, name, range) && FindIn<TVHDLPort>(*Ports, UpperCaseText(name))) {
    auto* slicePort = FindIn<TVHDLPort>(*Ports, UpperCaseText(name));
    LogLine(L"SignalConnectedToPortSlice:" + S.GetState_StringDescriptor() + L" To " +
            slicePort->GetState_StringDescriptor() + SliceBounds(range));
  } else {
    LogLine(L"Unrecognized expression " + x + L" assigned to signal " + S.FName);
  }
}

void TEntity::ReadPortAssignment(TVHDLPort& Port) {
  TVHDLParser& p = P();
  p.ExpectReservedWord(kLessEqual);
  // Mirrors ReadSignalAssignment with the roles exchanged: the right-hand side is looked up among
  // the signals, whole name first and slice second, and the result goes to the log only.
  const WideString x = p.ExpectExpression(kSemicolon, kSemicolon);
  LogLine(L"Found PortAssignment:" + Port.GetState_StringDescriptor() + L" <= " + x);
  WideString name, range;
  if (auto* signal = FindIn<TVHDLSignal>(*Signals, UpperCaseText(x))) {
    LogLine(L"PortConnectedToSignal:" + Port.GetState_StringDescriptor() + L" To " +
            signal->GetState_StringDescriptor());
  } else if (SplitSlice(x, name, range)) {
    if (auto* sliceSignal = FindIn<TVHDLSignal>(*Signals, UpperCaseText(name)))
      LogLine(L"PortConnectedToSignalSlice:" + Port.GetState_StringDescriptor() + L" To " +
              sliceSignal->GetState_StringDescriptor() + SliceBounds(range));
    else
      LogLine(L"Unrecognized slice " + range + L" assigned to port " + Port.FName);
  } else {
    LogLine(L"Unrecognized expression " + x + L" assigned to port " + Port.FName);
  }
}

// ---- Attributes and constants

void TVHDLAttribute::ReadAttributeDeclaration() {
  // Handles both forms that start with "attribute": with "of" after the designator it is a
  // specification with targets, an entity class and a value, otherwise a declaration. Only the
  // declaration takes its own semicolon; the loops in Read and ReadArchitecture pass the other
  // one.
  if (!Parser) throw Exception(L"The attribute has no parser to read from");
  TVHDLParser& p = *Parser;
  p.ExpectReservedWord(kAttribute);
  AttributeDesignator = p.ExpectIdentifier();
  if (p.PeekReservedWord() == kOf) {
    p.NextReservedWord();
    AttributeKind = eAttributeKind_Specification;
    const int word = p.PeekReservedWord();
    if (word == kAll || word == kOthers) {
      p.NextReservedWord();
      AttributeTarget = word == kAll ? eAttributeTarget_All : eAttributeTarget_Others;
    } else {
      AttributeTarget = eAttributeTarget_List;
      TargetList->Add(p.ExpectIdentifierOrConstant());
      while (p.PeekReservedWord() == kComma) {
        p.NextReservedWord();
        TargetList->Add(p.ExpectIdentifierOrConstant());
      }
    }
    p.ExpectReservedWord(kColon);
    // NextReservedWord gives -1 for a token that is not a keyword. That number is not in the
    // table, so a plain identifier is refused here along with keywords that name no entity class.
    const int entityClass = p.NextReservedWord();
    if (std::find(std::begin(kEntityClasses), std::end(kEntityClasses), entityClass) == std::end(kEntityClasses))
      p.Fail(L"Entity Class Expected (Entity..Units)");
    AttributeTargetKind = entityClass;
    p.ExpectReservedWord(kIs);
    AttributeExpression = StripStringLiteral(p.ExpectExpression(kSemicolon, kSemicolon));
  } else {
    AttributeKind = eAttributeKind_Declaration;
    AttributeExpression = StripStringLiteral(p.ExpectExpression(kSemicolon, kSemicolon));
    p.ExpectReservedWord(kSemicolon);
  }
}

void TVHDLConstant::ReadConstantDeclaration() {
  if (!Parser) throw Exception(L"The constant has no parser to read from");
  TVHDLParser& p = *Parser;
  p.ExpectReservedWord(kConstant);
  // One object stands for the whole declaration: in "constant A, B : integer := 5" both
  // designators share the type text and the value.
  p.ReadIdentifierList(*ConstantDesignators);
  p.ExpectReservedWord(kColon);
  // The type is kept as text up to ":=" or the semicolon, with its tokens joined without blanks. A
  // constant without a value leaves ConstantExpression untouched.
  ConstantTypeId = p.ExpectExpression(kAssign, kSemicolon);
  if (p.PeekReservedWord() == kAssign) {
    p.NextReservedWord();
    ConstantExpression = StripStringLiteral(p.ExpectExpression(kSemicolon, kSemicolon));
  }
  p.ExpectReservedWord(kSemicolon);
}

// ---- Component instances

TComponentInstance::TComponentInstance(TVHDLParser* AParser, TEntity* AEntity)
    : TVHDLObject(AParser), Entity(AEntity) {}

TComponentInstance::~TComponentInstance() {
  // The maps own the association elements. The MappedPorts lists of signals and ports point at the
  // same objects and must not free them.
  FreeObjectList(GenericMap);
  FreeObjectList(PortMap);
}

void TComponentInstance::Read() {
  if (!Parser) throw Exception(L"The instance has no parser to read from");
  TVHDLParser& p = *Parser;
  // Each map may be missing, but the order is fixed: a generic map after the port map is met where
  // the semicolon is expected and fails.
  if (p.PeekReservedWord() == kGeneric) {
    p.NextReservedWord();
    p.ExpectReservedWord(kMap);
    p.ExpectReservedWord(kOpenParen);
    ReadAssociationList(eElementGenericMap);
    p.ExpectReservedWord(kCloseParen);
  }
  if (p.PeekReservedWord() == kPort) {
    p.NextReservedWord();
    p.ExpectReservedWord(kMap);
    p.ExpectReservedWord(kOpenParen);
    ReadAssociationList(eElementPortMap);
    p.ExpectReservedWord(kCloseParen);
  }
  p.ExpectReservedWord(kSemicolon);
}

// Index is the place of an association within its map, starting at 0. It advances for named
// associations as well, and each map starts again from 0. An empty map is refused, because the
// first element is always read.
void TComponentInstance::ReadAssociationList(TElementKind Kind) {
  int32_t index = 0;
  ReadAssociationElement(Kind, index);
  while (Parser->PeekReservedWord() == kComma) {
    Parser->NextReservedWord();
    ReadAssociationElement(Kind, ++index);
  }
}

namespace {

struct TSlice {
  WideString E1, E2;
  int32_t Direction = -1;
};

// An optional "(" E1 ["to"|"downto" E2] ")"; one index reads as "to" with E2 = E1.
TSlice ReadSlice(TVHDLParser& p) {
  TSlice slice;
  if (p.PeekReservedWord() != kOpenParen) return slice;
  p.NextReservedWord();
  slice.E1 = p.ExpectExpression(kTo, kDownto, kCloseParen);
  const int word = p.PeekReservedWord();
  if (word == kDownto || word == kTo) {
    p.NextReservedWord();
    slice.Direction = word;
    slice.E2 = p.ExpectExpression(kCloseParen, kCloseParen);
  } else {
    slice.Direction = kTo;
    slice.E2 = slice.E1;
  }
  p.ExpectReservedWord(kCloseParen);
  return slice;
}

}  // namespace

// Reads either "formal => actual" or a lone actual, both with an optional slice, and resolves it
// at once. The formal side is sought in the component declaration, the actual side in the entity
// that holds the instance, so ComponentDeclaration and Entity must be set.
void TComponentInstance::ReadAssociationElement(TElementKind Kind, int32_t Index) {
  TVHDLParser& p = *Parser;
  const WideString x = p.ExpectIdentifier();
  const TSlice first = ReadSlice(p);
  WideString formal, actual;
  TSlice formalSlice, actualSlice;
  // Only the arrow tells which side the first name belongs to. In "D(3) => DATA" it is the formal
  // with its slice; without the arrow the same text is the actual and the formal stays empty. A
  // literal is accepted only behind an arrow.
  if (p.PeekReservedWord() == kArrow) {
    formal = x;
    formalSlice = first;
    p.NextReservedWord();
    actual = p.ExpectIdentifierOrConstant();
    actualSlice = ReadSlice(p);
  } else {
    actual = x;
    actualSlice = first;
  }

  // The element joins the instance's map before anything is resolved, so the map frees it even if
  // a check below throws.
  TAssociationElement* element = Kind == eElementPortMap ? static_cast<TAssociationElement*>(New<TMappedPort>(Parser, this))
                                                         : New<TMappedGeneric>(Parser, this);
  (Kind == eElementPortMap ? PortMap : GenericMap)->AddObject(UpperCaseText(formal), element);
  element->FormalPart = formal;
  element->ActualPart = actual;
  element->Formal_Expression1 = formalSlice.E1;
  element->Formal_Expression2 = formalSlice.E2;
  element->Formal_ArrayDirection = formalSlice.Direction;
  element->Actual_Expression1 = actualSlice.E1;
  element->Actual_Expression2 = actualSlice.E2;
  element->Actual_ArrayDirection = actualSlice.Direction;

  // Both map kinds count and link against the declaration's ports.
  TSortedStringList& declared = *ComponentDeclaration->Ports;
  if (!formal.empty()) {
    element->VHDLPort = FindIn<TVHDLPort>(declared, UpperCaseText(formal));
    // An unknown name is an error in a port map only. In a generic map the element simply keeps no
    // port.
    if (!element->VHDLPort && Kind == eElementPortMap)
      p.Fail(L"Unrecognized Pin " + formal + L" in Component Instance " + Name + L"(" + ComponentType + L")");
  } else {
    if (Index >= declared.Count())
      p.Fail(L"Out of Range Port Map: " + actual + L" in Component Instance " + Name + L"(" + ComponentType + L")");
    // The list is in name order, so entry number Index would be the wrong port. The port is found
    // by the ElementIndex it got when it was declared.
    for (int i = 0; i < declared.Count(); ++i) {
      auto* port = static_cast<TVHDLPort*>(declared.Objects(i));
      if (port->ElementIndex == Index) element->VHDLPort = port;
    }
  }

  const WideString key = UpperCaseText(actual);
  TMappedElement* linked = FindIn<TVHDLSignal>(*Entity->Signals, key);
  if (!linked) linked = FindIn<TVHDLPort>(*Entity->Ports, key);
  // An actual that is neither a signal nor a port of the entity, such as a constant, is no error
  // and leaves SignalOrPort unset. The link runs both ways: the element points at the signal or
  // port, whose MappedPorts list records the element.
  if (linked) {
    element->SignalOrPort = linked;
    linked->MappedPorts->AddObject(UpperCaseText(formal), element);
  }
  LogLine(L"Adding AssociationElement:" + element->GetState_StringDescriptor());
}

// ---- EVHDLParserError

namespace {

// Marks the error position in the parser; the message, or none inside an
// architecture (where nothing is posted either).
WideString MarkParseError(TVHDLParser& parser, const WideString& msg) {
  parser.Error_LineNumber = parser.LinePos() + 1;
  parser.Error_ColumnNumber = parser.TokenCharPos() + 1;
  // Past the last line (the text ended too soon) there is no place to send
  // the user: the error stands just after the last character.
  const TStrings* lines = parser.Strings();
  if (lines && lines->Count() > 0 && parser.LinePos() >= lines->Count()) {
    parser.Error_LineNumber = lines->Count();
    parser.Error_ColumnNumber = int(lines->Get(lines->Count() - 1).size()) + 1;
  }
  if (parser.InArchitecture) return {};
  return msg + L" at Line: " + IntToStr(parser.Error_LineNumber) + L" Offset: " + IntToStr(parser.Error_ColumnNumber);
}

}  // namespace

EVHDLParserError::EVHDLParserError(TVHDLParser* AParser, const WideString& Msg)
    : Exception(MarkParseError(*AParser, Msg)), Parser(AParser) {
  if (AParser->InArchitecture) return;
  const WideString& text = Message();
  // A panel that cannot take the line must not replace the parse error.
  Guard([&] {
    IWorkspace workspace = GetHostWorkspace();
    if (!workspace) return;
    IZULMessagesManager messages = workspace.GetMessagesManager();
    if (!messages) return;
    // A picture the host fails to give costs the line its picture, not the line.
    int picture = -1;
    (void)Guard([&] { picture = GetWindowKindImageIndex(L"VHDL"); });
    messages.AddMessage(L"[Error]", text, L"Compiler", ExtractFileName(AParser->DocumentPath), L"", L"", picture,
                        false, L"", L"");
  });
}

// ---- TVHDLParser

TVHDLParser::TVHDLParser(TStringList* AEntities, const WideString& ADocumentPath)
    : TStringsParser(nullptr), DocumentPath(ADocumentPath), Entities(AEntities) {
  // Entities are looked up by binary search.
  if (!Entities || !Entities->Sorted()) throw Exception(L"The parser needs a sorted entity list");
  InitializeVHDLSyntax();
}

TVHDLParser::~TVHDLParser() = default;

void TVHDLParser::InitializeVHDLSyntax() {
  // The same numbers are used for ResWordID, the k constants and the index in VHDLKeyword, so the
  // order of the keyword table must agree with the constants.
  FillStringsFromArray(*ResWords(), kVHDLKeywords);
  // The character sets overlap, so the order of registration counts: the general symbol handler
  // comes first and the narrower ones follow. The quote and the minus are also in kSpecialChars
  // and get their own handlers after it.
  RegisterProc({0}, TCharSet::Range(33, 255), Handler<&TVHDLParser::ParseSymbol>());
  RegisterLineBreakProcs(0);
  RegisterProc({1}, TCharSet::Range(33, 255), Handler<&TVHDLParser::ParseBraceComment>());
  RegisterProc({0}, kLetters, Handler<&TVHDLParser::ParseIdentifier>());
  RegisterProc({0}, kSpecialChars, Handler<&TVHDLParser::ParseSpecialSymbol>());
  RegisterProc({0}, TCharSet::Of(L"\""), Handler<&TVHDLParser::ParseVHDLString>());
  RegisterProc({0}, TCharSet::Range(L'0', L'9'), Handler<&TVHDLParser::ParseNumber>());
  RegisterProc({0}, TCharSet::Of(L"-"), Handler<&TVHDLParser::ParseVHDLComment>());
  RegisterLineBreakProcs(1);
}

// Splits runs of special characters into keywords of one or two characters. "<=" is tried as a
// pair before "<" alone, or it would fall into two tokens; in ");" the pair is no keyword, so only
// ")" is taken and ";" is left. Before a character that is not special, a known single one is
// taken at once.
int TVHDLParser::ParseSpecialSymbol() {
  // The handler runs on a character of the set, never on the terminating zero, so the one behind
  // it can be read; at the end of the line it is that zero.
  const wchar_t c1 = *FSourcePtr, c2 = FSourcePtr[1];
  ++FSourcePtr;
  const wchar_t pair[] = {c1, c2};
  if (!kSpecialChars.Contains(unsigned(c2)) && LookupResWord(std::wstring_view(&c1, 1))) return tokResWord;
  if (c2 && LookupResWord(std::wstring_view(pair, 2))) {
    ++FSourcePtr;
    return tokResWord;
  }
  if (LookupResWord(std::wstring_view(&c1, 1))) return tokResWord;
  if (c2) ++FSourcePtr;
  return tokResWord;
}

int TVHDLParser::ParseVHDLComment() {
  ++FSourcePtr;
  if (*FSourcePtr != L'-') return tokSymbol;
  ++FSourcePtr;
  if (ProcessingPragma != -1) return tokSymbol;  // a comment inside a pragma look-ahead
  // Whatever happens, later comments are read as comments again.
  struct TPragmaScope {
    int32_t& Value;
    ~TPragmaScope() { Value = -1; }
  } scope{ProcessingPragma};
  // Looking at the first word runs the tokenizer again from inside this handler. With a value
  // other than -1, a further comment met on the way returns as a symbol instead of starting
  // another look-ahead.
  ProcessingPragma = 1;
  const int word = PeekReservedWord();
  ProcessingPragma = word;
  if (word == kRtlSynthesis || word == kSynopsys) {
    const int on = word == kRtlSynthesis ? kOn : kTranslateOn;
    ExpectReservedWord(word);
    ExpectReservedWord(word == kRtlSynthesis ? kOff : kTranslateOff);
    SkipToReservedWords(word, word);
    ExpectReservedWord(word);
    ExpectReservedWord(on);
  }
  ParseLineComment();
  return tokComment;
}

// The exception's constructor stores the error position and posts the message, so throwing through
// here is what makes an error show up with its place.
[[noreturn]] void TVHDLParser::Fail(const WideString& Msg) { throw EVHDLParserError(this, Msg); }

// A name found wrong by looking ahead: the error stands at that name, where
// the user is sent, not at the token before the look-ahead.
[[noreturn]] void TVHDLParser::FailAtName(int Word, const WideString& Msg) {
  ExpectReservedWord(Word);
  ExpectIdentifier();
  Fail(Msg);
}

// Consumes the token even when it is the wrong one, so the reported position is that of the
// unexpected token.
void TVHDLParser::ExpectReservedWord(int W) {
  if (NextValidToken() != tokResWord || ResWordID() != W) Fail(L"Expected " + WideString(VHDLKeyword(W)));
}

WideString TVHDLParser::ExpectIdentifier() {
  if (NextValidToken() != tokIdentifier) Fail(L"Identifier Expected");
  return TokenString();
}

WideString TVHDLParser::ExpectIdentifierOrConstant() {
  const int kind = NextValidToken();
  if (kind == tokString || kind == tokIdentifier || kind == tokInteger || kind == tokFloat) return TokenString();
  // A character literal: apostrophe, one token, apostrophe.
  if (kind == tokResWord && ResWordID() == kApostrophe) {
    // For '1' the token between the apostrophes is read whatever its kind and put back between
    // them in the result. If the closing apostrophe is missing, the method fails like any other
    // wrong token.
    NextValidToken();
    const WideString inner = TokenString();
    if (Token() != tokEOF && NextValidToken() == tokResWord && ResWordID() == kApostrophe)
      return L"'" + inner + L"'";
  }
  Fail(L"Identifier or Constant Expected");
}

WideString TVHDLParser::LookAheadName(int Word) {
  // Reads the keyword and the name behind it and then goes back, so the method that owns the
  // statement can read its header from the start. A wrong token fails here just as in a normal
  // read.
  return Peek([&] {
    ExpectReservedWord(Word);
    return ExpectIdentifier();
  });
}

WideString TVHDLParser::PeekIdentifier() {
  return Peek([this] { return NextValidToken() == tokIdentifier ? TokenString() : WideString(); });
}

// Gives -1 for anything but a reserved word. The token is consumed all the same, so callers that
// only want to test use PeekReservedWord.
int TVHDLParser::NextReservedWord() { return NextValidToken() == tokResWord ? ResWordID() : -1; }

int TVHDLParser::PeekReservedWord() {
  return Peek([this] { return NextReservedWord(); });
}

int TVHDLParser::PeekValidToken() {
  return Peek([this] { return NextValidToken(); });
}

WideString TVHDLParser::PeekValidTokenStr() {
  return Peek([this] { return NextValidTokenStr(); });
}

bool TVHDLParser::SkipToReservedWords(int W1, int W2) {
  for (;;) {
    // A comment is passed as it comes: looking past the whole run of
    // comments for each of them would read a long run once per comment.
    if (PeekToken() == tokComment) {
      NextToken();
      continue;
    }
    // Stops in front of the word and leaves it unread. False means that the text ended; the
    // callers do not test it but let the following ExpectReservedWord refuse.
    const int word = PeekReservedWord();
    if (word == W1 || word == W2) return true;
    if (PeekValidToken() == tokEOF) return false;
    NextToken();
  }
}

// Joins the tokens up to the first limit word, which stays unread, or up to the end of the text,
// which is no error here. With blankJoined each token gets a blank in front, the first one
// included: "N - 1" becomes " N - 1", otherwise "N-1".
WideString TVHDLParser::CollectExpression(std::initializer_list<int> limits, bool blankJoined) {
  WideString text;
  for (;;) {
    if (IsOneOf(PeekReservedWord(), limits) || Token() == tokEOF) return text;
    NextValidToken();
    if (blankJoined) text += L' ';
    text += TokenString();
  }
}

WideString TVHDLParser::ExpectExpression(int L1, int L2) { return CollectExpression({L1, L2}, false); }

// Unlike the two-limit form this one puts blanks between the tokens and one in front, so its
// result must be trimmed before it is compared with text from the other.
WideString TVHDLParser::ExpectExpression(int L1, int L2, int L3) { return CollectExpression({L1, L2, L3}, true); }

void TVHDLParser::ReadIdentifierList(TStrings& List) {
  List.Add(ExpectIdentifier());
  while (PeekReservedWord() == kComma) {
    NextReservedWord();
    List.Add(ExpectIdentifier());
  }
}

void TVHDLParser::ReadInterfaceElementIdentifierList(TStrings& List, TElementKind Kind) {
  auto read = [&] {
    // The object is created directly after its name is read, because its constructor takes the
    // current token's position; created later, all names of "A, B, C" would share one place.
    const WideString name = ExpectIdentifier();
    TInterfaceElement* element = nullptr;
    switch (Kind) {
      case eElementPortDeclaration: element = New<TVHDLPort>(this); break;
      case eElementGenericDeclaration: element = New<TVHDLGeneric>(this); break;
      case eElementSignalDeclaration: element = New<TVHDLSignal>(this); break;
      default: return;
    }
    List.AddObject(name, element);
  };
  read();
  while (PeekReservedWord() == kComma) {
    NextReservedWord();
    read();
  }
}

TEntity* TVHDLParser::CreateEntity() { return New<TEntity>(this); }

void TVHDLParser::LogLine(const WideString& S) {
  // Objects log freely without knowing whether a log is open; outside OpenLogFile and CloseLogFile
  // the line is dropped.
  if (!LogFileOpened || !LogFile) return;
  const std::string line = UTF8Encode(S) + "\r\n";
  LogFile->WriteBuffer(line.data(), line.size());
}

void TVHDLParser::OpenLogFile(const WideString& ALogFileName) {
  // The log grows in a temporary file and takes its final name only in CloseLogFile, so a log from
  // an earlier run stays in place until this one is finished.
  TempFN = GetTempFileName();
  FinalFN = ALogFileName;
  LogFile = std::make_unique<TFileStream>(TempFN, fmCreate);
  LogFileOpened = true;
}

void TVHDLParser::CloseLogFile() {
  // The stream is released first, since the file has to be closed before it can take over the
  // final name.
  LogFile.reset();
  LogFileOpened = false;
  try {
    ReplaceDocumentFile(TempFN, FinalFN);
  } catch (...) {
    // The host could not say whether the log is open as a document, or failed
    // its update: the log under its final name is this run's all the same.
    if (FileExists(TempFN) &&
        !MoveFileExW(TempFN.c_str(), FinalFN.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
      DeleteFileW(TempFN.c_str());
    Application().HandleException(nullptr);
  }
}

void TVHDLParser::ReadEntity() {
  const WideString name = UpperCaseText(LookAheadName(kEntity));
  ShowReadProgress(L"Entity:" + name);
  if (FindIn<TEntity>(*Entities, name)) FailAtName(kEntity, L"Entity " + name + L" Redeclared");
  LogLine(L"New Entity:" + name);
  TEntity* entity = CreateEntity();
  // Registered before it is read, so an entity whose text turns out wrong stays in the list with
  // what was read up to the error.
  Entities->AddObject(name, entity);
  entity->Read();
}

void TVHDLParser::ReadArchitecture() {
  // While this is set, an error carries no message, posts nothing and causes no cross-probe. It is
  // cleared only at the normal end, so after a throw Run's handler still sees that the error came
  // from an architecture.
  InArchitecture = true;
  WideString architecture;
  const auto header = [&] {
    ExpectReservedWord(kArchitecture);
    architecture = ExpectIdentifier();
    ExpectReservedWord(kOf);
    return ExpectIdentifier();
  };
  // The header is only looked at, because the entity's own ReadArchitecture reads it again from
  // the keyword. The architecture's name is caught in the local variable and survives the return
  // to the old position.
  const WideString entityName = Peek(header);
  // Upper-cased as registered: the creator's list may compare with case.
  auto* entity = FindIn<TEntity>(*Entities, UpperCaseText(entityName));
  if (!entity) {
    header();  // the error stands at the entity's name
    Fail(L"Entity : " + entityName + L" not found for Architecture : " + architecture);
  }
  LogLine(L"New Architecture: " + architecture + L" For Entity:" + entityName);
  entity->ReadArchitecture();
  InArchitecture = false;
}

// Shows the document and moves the cursor to the error. It does nothing if there is no client or
// the document is not open.
void TVHDLParser::SendCrossProbe() {
  IClient client = GetHostClient();
  if (!client) return;
  IServerDocument document = client.GetDocumentByPath(DocumentPath);
  if (!document) return;
  client.ShowDocument(document);
  WideString parameters;
  SetParameterValue(parameters, L"TargetFilename", DocumentPath);
  SetParameterValue(parameters, L"FocusWindows", L"True");
  SetParameterValue(parameters, L"Kind", L"Position");
  // The stored position counts from 1 and is sent counting from 0, the reverse of the step in
  // MarkParseError.
  SetParameterValue(parameters, L"LineNumber", IntToStr(Error_LineNumber - 1));
  SetParameterValue(parameters, L"ColumnNumber", IntToStr(Error_ColumnNumber - 1));
  SetParameterValue(parameters, L"SelectionLength", L"10");
  RunServerProcess(kCrossProbeProcess, parameters, GetCurrentDocumentView());
}

// Reads the whole text into Entities. The first error ends the run and does not reach the caller,
// who can tell a parse error from Error_LineNumber no longer being -1. What was read before the
// error stays in the list.
void TVHDLParser::Run(TStrings* Lines) {
  Error_LineNumber = -1;
  Error_ColumnNumber = -1;
  InArchitecture = false;
  SetStrings(Lines);
  // Opened outside the try block: an exception from opening goes to the caller, and CloseLogFile
  // does not run for a log that never opened.
  OpenLogFile(GetTempFolderLong() + LogFileName());
  try {
    while (Token() != tokEOF) {
      switch (PeekReservedWord()) {
        case kArchitecture: ReadArchitecture(); break;
        case kEntity: ReadEntity(); break;
        default: NextValidToken();
      }
    }
  } catch (...) {
    // Tokenizer and log errors leave the position at -1: no cross-probe then.
    if (Error_LineNumber != -1 && !InArchitecture) Guard([this] { SendCrossProbe(); });
  }
  // Reached after success and after a caught error alike, so the log of a failed run gets its
  // final name too.
  CloseLogFile();
}

}  // namespace tvk
