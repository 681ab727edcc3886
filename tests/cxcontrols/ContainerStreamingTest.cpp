// A container's styles streamed by name: values written only when assigned
// and published for the style's state, read back with exactly those bits, the
// controller found by its name, the font's "IsFontAssigned" mark, and damaged
// or unknown input.
#include "Streams.h"
#include "cxContainer.h"
#include "lookandfeel/LookAndFeelTest.h"

#include <gtest/gtest.h>

using namespace tvk;

namespace {

// Most tests write an object into a memory stream, rewind it and read it into a fresh object, then
// compare values and assigned bits. Where the input must differ from what the writer produces,
// AppendFrame and ReadFrames build the bytes by hand. Checking the bits matters as much as the
// values, since a value that equals its default looks the same whether it was assigned or not.
class ContainerStreaming : public laf_test::LookAndFeel {
protected:
  void TearDown() override {
    // The default controller is global, so it is cleared after each test to keep one from reaching
    // the next.
    ContainerDefaultStyleController = nullptr;
    laf_test::LookAndFeel::TearDown();
  }
};

std::vector<WideString> StoredNames(TPersistent& AObject) {
  TMemoryStream stream;
  WriteProperties(AObject, stream);
  // Writing leaves the position at the end, so the names can only be read after going back to the
  // start.
  stream.SetPosition(0);
  return BinaryPropertyNames(stream);
}

// One property frame: name, 32-bit length, value bytes.
void AppendFrame(std::vector<uint8_t>& ABytes, const WideString& AName, const std::vector<uint8_t>& AValue) {
  // The length counts characters, not bytes, low byte first. "Edges" starts with 5, 0 followed by
  // ten bytes of UTF-16, and an integer value then has the length 5, 0, 0, 0.
  ABytes.push_back(uint8_t(AName.size()));
  ABytes.push_back(uint8_t(AName.size() >> 8));
  const auto* name = reinterpret_cast<const uint8_t*>(AName.data());
  ABytes.insert(ABytes.end(), name, name + AName.size() * sizeof(wchar_t));
  for (int i = 0; i < 4; ++i) ABytes.push_back(uint8_t(AValue.size() >> (8 * i)));
  ABytes.insert(ABytes.end(), AValue.begin(), AValue.end());
}

std::vector<uint8_t> IntegerValue(int32_t AValue) {
  std::vector<uint8_t> bytes{uint8_t(TValueType::vaInteger)};
  // Low byte first. The cast to unsigned keeps negative values well defined when shifted: -1
  // becomes four bytes of 0xFF.
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(AValue) >> (8 * i)));
  return bytes;
}

void ReadFrames(TPersistent& AObject, std::vector<uint8_t> ABytes) {
  // Two zero bytes stand where the next name's length would be, and this empty name closes the
  // list. The vector is taken by value, so the caller's frames stay unterminated.
  ABytes.push_back(0);
  ABytes.push_back(0);
  TMemoryStream stream(std::move(ABytes));
  ReadProperties(AObject, stream);
}

}  // namespace

TEST_F(ContainerStreaming, StylesRoundTripWithExactlyTheirAssignedBits) {
  // Each form has its own root owning a controller and a container. The controllers share a name,
  // so the target can only pass by finding its own one rather than keeping the source's.
  struct TStreamedForm {
    TComponent Root{nullptr};
    TcxStyleController* Controller = new TcxStyleController(&Root);
    TcxContainer* Container = new TcxContainer(&Root);
    TStreamedForm() { Controller->SetName(L"Controller1"); }
  };
  TStreamedForm source, target;
  TcxContainerStyle* normal = source.Container->Style();
  normal->SetBorderColor(clRed);
  normal->SetBorderStyle(cbsOffice11);
  normal->SetEdges(bLeft | bTop);
  normal->SetShadow(true);
  normal->SetTransparentBorder(false);
  normal->SetTextStyle(fsItalic);
  normal->Font()->SetName(L"Arial");
  normal->Font()->SetHeight(-15);
  normal->LookAndFeel()->SetKind(lfOffice11);
  normal->SetStyleController(source.Controller);
  source.Container->StyleFocused()->SetColor(clYellow);
  source.Container->StyleFocused()->SetTextColor(clBlue);
  source.Container->StyleDisabled()->SetBorderColor(clGray);

  TMemoryStream stream;
  WriteProperties(*source.Container, stream);
  stream.SetPosition(0);
  // StyleHot is listed although nothing in it was assigned: the container writes all four styles,
  // and leaving out unassigned values happens inside each.
  EXPECT_EQ((std::vector<WideString>{L"Style", L"StyleDisabled", L"StyleFocused", L"StyleHot"}),
            BinaryPropertyNames(stream));
  stream.SetPosition(0);
  ReadProperties(*target.Container, stream);
  // Nothing may be left over, so the reader has used up the closing mark as well.
  EXPECT_EQ(stream.Size(), stream.Position());

  // Runs over the states by number, so it relies on csNormal and csHotTrack being the ends of an
  // unbroken range.
  for (int state = csNormal; state <= csHotTrack; ++state) {
    const auto item = TcxContainerStateItem(state);
    EXPECT_EQ(source.Container->Styles().GetStyleByState(item)->AssignedValues(),
              target.Container->Styles().GetStyleByState(item)->AssignedValues())
        << "state " << state;
  }
  TcxContainerStyle* read = target.Container->Style();
  EXPECT_EQ(clRed, read->BorderColor());
  EXPECT_EQ(cbsOffice11, read->BorderStyle());
  EXPECT_EQ(bLeft | bTop, read->Edges());
  EXPECT_TRUE(read->Shadow());
  EXPECT_FALSE(read->TransparentBorder());
  EXPECT_EQ(TFontStyles(fsItalic), read->TextStyle());
  EXPECT_EQ(L"Arial", read->Font()->Name());
  EXPECT_EQ(-15, read->Font()->Height());
  EXPECT_EQ(lfOffice11, read->LookAndFeel()->Kind());
  // Only the kind was set on the source, so no other look and feel value may come back marked.
  EXPECT_EQ(TcxLookAndFeelValues(lfvKind), read->LookAndFeel()->AssignedValues());
  EXPECT_EQ(target.Controller, read->StyleController()) << "found by name among the reader's components";
  EXPECT_EQ(clYellow, target.Container->StyleFocused()->Color());
  EXPECT_EQ(clBlue, target.Container->StyleFocused()->TextColor());
  EXPECT_EQ(clGray, target.Container->StyleDisabled()->BorderColor());
  EXPECT_EQ(0u, target.Container->StyleHot()->AssignedValues());
}

TEST_F(ContainerStreaming, StateStylesWriteOnlyTheValuesTheContainerPublishes) {
  TcxContainer container(nullptr);
  TcxContainerStyle* focused = container.StyleFocused();
  focused->SetTextColor(clBlue);
  // Values that live on the normal style, marked on a state style, stay hidden there.
  focused->SetAssignedValues(focused->AssignedValues() | cxStyleValueBit(svEdges) | cxStyleValueBit(svFont) |
                             cxStyleValueBit(svShadow));
  // Four bits are set, but only the text colour is published for a state style and gets stored.
  EXPECT_EQ(std::vector<WideString>{L"TextColor"}, StoredNames(*focused));

  TcxContainerStyle* normal = container.Style();
  EXPECT_TRUE(StoredNames(*normal).empty()) << "nothing assigned, nothing stored";
  normal->SetShadow(true);
  normal->Font()->SetSize(12);
  // The mark is written along with the font itself and comes after the other values.
  EXPECT_EQ((std::vector<WideString>{L"Font", L"Shadow", L"IsFontAssigned"}), StoredNames(*normal));
}

// The normal style's own values read into a state style are passed over: its
// fields and bits stay as they were, and the read goes on past them.
TEST_F(ContainerStreaming, NormalOnlyValuesReadIntoAStateStyleArePassedOver) {
  TcxContainer source(nullptr);
  TcxContainerStyle* normal = source.Style();
  // This and the next three values are the opposite of the defaults checked at the end, so any of
  // them slipping into the focused style would show.
  normal->SetEdges(bLeft);
  normal->SetHotTrack(false);
  normal->SetShadow(true);
  normal->SetTransparentBorder(false);
  // The one value here that a state style accepts; its arrival proves that the frames passed over
  // did not stop the read.
  normal->SetTextColor(clRed);
  TMemoryStream stream;
  WriteProperties(*normal, stream);
  stream.SetPosition(0);

  TcxContainer target(nullptr);
  TcxContainerStyle* focused = target.StyleFocused();
  ReadProperties(*focused, stream);
  EXPECT_EQ(cxStyleValueBit(svTextColor), focused->AssignedValues());
  EXPECT_EQ(clRed, focused->TextColor()) << "the read went on past the values passed over";
  // The values are not redirected to the target's normal style either.
  EXPECT_EQ(0u, target.Style()->AssignedValues());
  // The focused style's own fields, shown by a normal style that takes them over with every bit.
  TcxContainer copy(nullptr);
  copy.Style()->Assign(*focused);
  copy.Style()->SetAssignedValues(cxStyleValueBit(svEdges) | cxStyleValueBit(svHotTrack) |
                                  cxStyleValueBit(svShadow) | cxStyleValueBit(svTransparentBorder));
  EXPECT_EQ(cxBordersAll, copy.Style()->Edges());
  EXPECT_TRUE(copy.Style()->HotTrack());
  EXPECT_FALSE(copy.Style()->Shadow());
  EXPECT_TRUE(copy.Style()->TransparentBorder());
}

TEST_F(ContainerStreaming, IsFontAssignedMakesTheFontOwnWhateverItHolds) {
  // The presence of the mark decides, not its value: 0 assigns the font just as 1 does.
  for (const uint8_t mark : {uint8_t(0), uint8_t(1)}) {
    TcxContainer container(nullptr);
    ASSERT_FALSE(container.Style()->AssignedValues() & cxStyleValueBit(svFont));
    std::vector<uint8_t> bytes;
    AppendFrame(bytes, L"IsFontAssigned", {mark});
    ReadFrames(*container.Style(), bytes);
    EXPECT_EQ(cxStyleValueBit(svFont), container.Style()->AssignedValues()) << int(mark);
  }
  // A font assigned with the very values it had still comes back assigned.
  TcxContainer written(nullptr), read(nullptr);
  // Only the bit is set and the font itself is untouched, so there is no changed font value from
  // which the reader could infer the assignment.
  written.Style()->SetAssignedValues(cxStyleValueBit(svFont));
  TMemoryStream stream;
  WriteProperties(*written.Style(), stream);
  stream.SetPosition(0);
  ReadProperties(*read.Style(), stream);
  EXPECT_EQ(cxStyleValueBit(svFont), read.Style()->AssignedValues());
}

TEST_F(ContainerStreaming, UnknownNamesAreSkippedAndDamagedValuesRefused) {
  TcxContainer container(nullptr);
  std::vector<uint8_t> bytes;
  // The length in the frame lets the reader step over a name it does not know and still find
  // BorderColor behind it.
  AppendFrame(bytes, L"Gradient", {uint8_t(TValueType::vaTrue)});
  AppendFrame(bytes, L"BorderColor", IntegerValue(clRed));
  ReadFrames(*container.Style(), bytes);
  EXPECT_EQ(clRed, container.Style()->BorderColor());
  EXPECT_EQ(cxStyleValueBit(svBorderColor), container.Style()->AssignedValues());

  struct Case {
    const wchar_t* Name;
    std::vector<uint8_t> Value;
  };
  // The first three have the right type but a number out of range, such as 16 for the edges or -1
  // for the text style. The last two have the wrong type or content for their property.
  for (const Case& c : {Case{L"BorderStyle", IntegerValue(cbsOffice11 + 1)}, Case{L"Edges", IntegerValue(16)},
                        Case{L"TextStyle", IntegerValue(-1)}, Case{L"HotTrack", IntegerValue(1)},
                        Case{L"StyleController", {uint8_t(TValueType::vaString), 0, 0, 0, 0}}}) {
    TcxContainer target(nullptr);
    std::vector<uint8_t> damaged;
    AppendFrame(damaged, c.Name, c.Value);
    EXPECT_THROW(ReadFrames(*target.Style(), damaged), EReadError) << c.Name;
    // The refusal comes before anything is marked, so the style is still without assigned values
    // after the error.
    EXPECT_EQ(0u, target.Style()->AssignedValues()) << c.Name;
  }

  // A stream cut anywhere raises the read error.
  container.StyleFocused()->SetColor(clLime);
  TMemoryStream whole;
  WriteProperties(container, whole);
  // Cuts at 0, 3, 6 and so on. The empty stream is included and must fail too, since even an empty
  // list needs its closing mark; the full length is never reached.
  for (std::size_t cut = 0; cut < whole.Bytes().size(); cut += 3) {
    TcxContainer target(nullptr);
    TMemoryStream truncated(std::vector<uint8_t>(whole.Bytes().begin(), whole.Bytes().begin() + cut));
    EXPECT_THROW(ReadProperties(target, truncated), EReadError) << "cut at " << cut;
  }
}

TEST_F(ContainerStreaming, AControllerIsStoredByNameAndAMissingOneIsAnError) {
  // Two separate roots: the reader's has no component named "Shared", so the stored name leads
  // nowhere.
  TComponent writerRoot(nullptr), readerRoot(nullptr);
  auto* controller = new TcxStyleController(&writerRoot);
  controller->SetName(L"Shared");
  auto* written = new TcxContainer(&writerRoot);
  written->Style()->SetStyleController(controller);
  TMemoryStream stream;
  WriteProperties(*written->Style(), stream);
  auto* read = new TcxContainer(&readerRoot);
  stream.SetPosition(0);
  // Caught by hand rather than with EXPECT_THROW, because the message must also name the missing
  // controller.
  try {
    ReadProperties(*read->Style(), stream);
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_NE(std::wstring::npos, std::wstring(e.Message()).find(L"Shared")) << e.Message();
  }
  EXPECT_EQ(nullptr, read->Style()->StyleController());

  // A reference that could not be found again is not written at all.
  controller->SetName(L"");
  TMemoryStream refused;
  // The error comes on writing, while the controller is still at hand, instead of leaving a stream
  // whose reference cannot be resolved.
  EXPECT_THROW(WriteProperties(*written->Style(), refused), EWriteError);
}
