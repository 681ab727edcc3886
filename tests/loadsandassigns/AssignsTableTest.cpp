// Every Assign and AssignTo that the headers of the class library, the styled
// controls, the classic editors and the tree list declare has a row here (the
// first test compares the table with the headers). Each row runs a good
// source of the destination's kind, itself, a source of another class and
// one whose own AssignTo raises, and the sources that can break its kind: a
// picture whose drawing or writing raises, a collection whose items are of
// another class, a clipboard holding damaged picture data.
#include "AssignRows.h"
#include "Layouts.h"
#include "support/FolderTests.h"

#include "AlphaImage.h"
#include "Clipbrd.h"
#include "Lists.h"
#include "PngImage.h"
#include "XPLabels.h"
#include "XPSplit.h"
#include "dxCntner.h"
#include "dxDropDownEdit.h"
#include "dxEditor.h"
#include "dxInspRw.h"
#include "dxPopupToolBar.h"
#include "dxTLClms.h"

#include <set>

namespace loadsandassigns_test {
namespace {

using namespace tvk;

// The first test hands these folders, together with kAssignNames, to the comparison with the
// headers, so adding a folder here means that the Assign and AssignTo declared in it need rows in
// kAssignRows too.
const std::vector<std::string> kAssignFolders = {"classlib", "controls", "editors_classic", "editors_core", "treelist"};

// ---- Pictures

TAssignSubject PictureHolder(bool sample) {
  auto picture = std::make_shared<TPicture>();
  // The destination starts with a bitmap and the sample with a PNG image, so taking the sample
  // swaps the held graphic for one of another class and not just its pixels.
  picture->SetGraphic(sample ? PaintedGraphic<TPngImage>(true) : PaintedGraphic<TBitmap>(false));
  // The class name stands in the state before the pixels, so a swap of the graphic's class shows
  // even where the pictures look alike. A picture left without a graphic reads "none" and is not
  // dereferenced.
  TAssignSubject subject = Described(picture, *picture, [p = picture.get()] {
    return p->Graphic() ? Narrow(p->Graphic()->ClassName()) + " " + PictureState(*p->Graphic()) : "none";
  });
  CountedBy(subject, *picture, &TPicture::OnChange);
  // One more than the present width differs from whatever size the assign left, so the change is a
  // real one after a taken source as well as after a failed one.
  subject.Change = [p = picture.get()] { p->Bitmap().SetSize(p->Width() + 1, 2); };
  return subject;
}

// A bitmap that cannot be written: its writing fails part way.
class TUnwritableBitmap : public TBitmap {
public:
  TVK_CLASS(TUnwritableBitmap, TBitmap)
  TUnwritableBitmap() { Painted(*this, true); }
  // One value goes out before the error, so whoever is writing the bitmap is left with a stream
  // that already holds part of it.
  void SaveToStream(TStream& stream) override {
    stream.WriteValue(std::uint32_t(0x4D42));
    // ESourceFailed lets RunAssigns tell this failure from the library's own. The clipboard row
    // expects exactly this error, while the TPicture::Assign row expects the library's error for
    // the same bitmap.
    throw ESourceFailed();
  }
};

// A picture holding Graphic, kept with it.
template <class G>
TAssignSource PictureOf(std::string name, TOutcome expect) {
  return {std::move(name),
          [](TAssignSubject&) {
            auto picture = std::make_shared<TPicture>();
            // The graphic is default-constructed, so a G that needs content has to paint itself in
            // its constructor, as TUnwritableBitmap and TRaisingMetafile do. Each call makes a
            // fresh picture, so runs share none.
            picture->SetGraphic(std::make_unique<G>());
            return TSourceObject{picture, picture.get()};
          },
          expect};
}

// The outcome is Raises and not RaisesSource because TRaisingMetafile throws the library's
// EInvalidGraphicOperation. Both kAssignRows and this constant are set up at run time in the order
// of their definitions, so this one has to stay above the table that copies it.
const TAssignSource kDrawnSource = Source<TRaisingMetafile>("a graphic whose drawing raises", TOutcome::Raises);

// ---- The clipboard: its text and whether it holds a picture; its text put back when the row ends

struct TClipboardGuard {
  // The member initializer reads the old text before the body overwrites it; the other way round
  // "before" would be kept as the text to put back. The fixed text gives each clipboard row a
  // known starting state.
  TClipboardGuard() : Held(Clipboard().AsText()) { Clipboard().SetAsText(L"before"); }
  ~TClipboardGuard() {
    // An error leaving a destructor ends the program, so a clipboard that refuses to be restored
    // is given up quietly here.
    try {
      // With no text kept, the clipboard is emptied, so neither "before" nor a test picture stays
      // behind. Other formats that were on it at the start are not brought back.
      if (Held.empty()) Clipboard().Clear();
      else Clipboard().SetAsText(Held);
    } catch (const Exception&) {
    }
  }
  // A copy would put the text back a second time, at the end of its own life, perhaps in the
  // middle of a later row.
  TClipboardGuard(const TClipboardGuard&) = delete;
  TClipboardGuard& operator=(const TClipboardGuard&) = delete;
  WideString Held;
};

// The clipboard is no object of the library's: a plain persistent stands for it.
struct TClipboardStand {
  // The guard lives as long as the stand, so whichever subject or source keeps the stand also
  // decides when the user's text returns.
  TClipboardGuard Guard;
  TForeignPersistent Stand;
};

// The clipboard tells the system, which counts each change for every program.
TAssignSubject TheClipboard(bool) {
  // The sample flag is not used: the clipboard's rows are not generic, and only the generic
  // sources ask a maker for a sample.
  auto stand = std::make_shared<TClipboardStand>();
  TAssignSubject subject = Described(stand, stand->Stand, [] {
    // The state notes whether the two formats are present and not what they contain. A picture
    // being taken shows as its flag going from 0 to 1; one picture replaced by another would not
    // show unless the text changed too.
    return Narrow(Clipboard().AsText()) + " picture " + std::to_string(Clipboard().HasFormat(PictureClipFormat())) +
           " metafile " + std::to_string(Clipboard().HasFormat(CF_ENHMETAFILE));
  });
  // RunAssigns asks only that the number has grown, so several steps for one change, or a step
  // caused by another program, do not break the check.
  subject.Told = [] { return int(GetClipboardSequenceNumber()); };
  // The tick count varies the text from one change to the next.
  subject.Change = [] { Clipboard().SetAsText(L"later " + std::to_wstring(GetTickCount())); };
  return subject;
}

// Puts Bytes on the clipboard in the picture format.
void PutPictureData(const Bytes& bytes) {
  Clipboard().Open();
  // The close is tied to the scope, so the clipboard is released on each way out, an exception
  // included; left open, it would be shut to other programs.
  TFinally closer([] { Clipboard().Close(); });
  // Emptying makes the opener the clipboard's owner and drops the "before" text, so the picture
  // format is all that is there to be read.
  EmptyClipboard();
  // SetClipboardData wants movable memory. Asking for zero bytes would give a handle marked as
  // discarded, so empty data still gets one byte.
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, std::max<std::size_t>(bytes.size(), 1));
  if (void* p = GlobalLock(data)) {
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(data);
  }
  // Once the call succeeds the system owns the memory and it must not be freed here; only a
  // refused handle is still ours to free.
  if (!SetClipboardData(PictureClipFormat(), data)) GlobalFree(data);
}

// Lays the data out as a four-byte length, the class name in two-byte characters and then the
// file. For TPngImage that is 4 + 9 * 2 = 22 bytes ahead of the file. A PNG file is longer than
// that, so the row that cuts the data in half cuts into the file and leaves the name whole.
Bytes PictureData(const std::wstring& className, const Bytes& file) {
  Bytes bytes(4);
  // The length counts characters and not bytes: TIcon gives 5, though its name takes ten bytes.
  const std::uint32_t length = std::uint32_t(className.size());
  std::memcpy(bytes.data(), &length, 4);
  // The low byte goes first, so 'T' (0x54) becomes 54 00, the order in which Windows holds a wide
  // character in memory.
  for (wchar_t c : className) bytes.insert(bytes.end(), {std::uint8_t(c), std::uint8_t(c >> 8)});
  bytes.insert(bytes.end(), file.begin(), file.end());
  return bytes;
}

// The clipboard made to hold Data when the source is made.
TAssignSource ClipboardHolding(std::string name, std::function<Bytes()> data, TOutcome expect) {
  // Data is a function and not ready bytes, so the PNG image is painted and saved when the row
  // runs and not while the table is being set up.
  return {std::move(name),
          [data](TAssignSubject&) {
            auto stand = std::make_shared<TClipboardStand>();  // its text put back when the source goes
            // This has to follow the making of the stand, whose guard saves the text and then
            // writes "before"; done earlier, the picture data would be overwritten by that text.
            PutPictureData(data());
            // The row's call reads the clipboard and ignores the source object, so the stand is
            // there to keep the guard alive until the assign is over.
            return TSourceObject{stand, &stand->Stand};
          },
          expect};
}

Bytes PngFile() {
  // The same sample as PictureHolder's, so the undamaged clipboard row gives the destination a
  // picture known to differ from its own.
  std::unique_ptr<TGraphic> sample = PaintedGraphic<TPngImage>(true);
  return Saved([&](TStream& s) { sample->SaveToStream(s); });
}

// ---- Plain persistents

TAssignSubject PlainPersistent(bool) {
  auto plain = std::make_shared<TForeignPersistent>();
  // The state is a constant and neither Told nor Heard is set, so for this subject RunAssigns
  // checks only which error arrives. Change may stay empty, as it is not called then.
  return Described(plain, *plain, [] { return std::string("plain"); });
}

// A collection whose items copy a value, telling its changes.
class TValueItem : public TCollectionItem {
public:
  TVK_CLASS(TValueItem, TCollectionItem)
  using TCollectionItem::TCollectionItem;
  void Assign(const TPersistent& source) override {
    // Only another TValueItem is taken. Anything else goes to the inherited Assign, whose refusal
    // is what the ForeignItems source counts on.
    if (auto* item = dynamic_cast<const TValueItem*>(&source)) {
      Value = item->Value;
      // The value is set before the change is told, so whoever hears of it already reads the new
      // one.
      Changed(false);
      return;
    }
    TCollectionItem::Assign(source);
  }
  int Value = 0;
};

class TCountedCollection : public TCollection {
public:
  // The item class given here is what Add makes, which is why ValueCollection may cast the new
  // items without a check.
  TCountedCollection() : TCollection(CollectionItemClassOf<TValueItem>()) {}
  int Updates = 0;

protected:
  // Counts each notice, whichever item it names, a null one included.
  void Update(TCollectionItem*) override { ++Updates; }
};

// Builds the count followed by each item in brackets. ValueCollection's destination reads "2 [1]
// [2]" and its sample "3 [7] [8] [9]", so lost, added and reordered items all show.
std::string ItemsOf(const TCollection& collection, const std::function<std::string(TCollectionItem&)>& item) {
  std::string state = std::to_string(collection.Count());
  for (int i = 0; i < collection.Count(); ++i) state += " [" + item(*collection.Items(i)) + "]";
  return state;
}

TAssignSubject ValueCollection(bool sample) {
  auto collection = std::make_shared<TCountedCollection>();
  // The values are written straight into the field, past Changed. That does no harm, as RunAssigns
  // compares Updates with its value just before the assign.
  for (int value : sample ? std::vector<int>{7, 8, 9} : std::vector<int>{1, 2})
    static_cast<TValueItem*>(collection->Add())->Value = value;
  TAssignSubject subject = Described(collection, *collection, [c = collection.get()] {
    return ItemsOf(*c, [](TCollectionItem& i) { return std::to_string(static_cast<TValueItem&>(i).Value); });
  });
  // The collection has no event that this test hooks; its Update override does the counting, so
  // Told reads that counter and subject.Count stays unused.
  subject.Told = [c = collection.get()] { return c->Updates; };
  subject.Change = [c = collection.get()] { c->Add(); };
  return subject;
}

// A collection of two items of a class no item of the destination's knows:
// the copy fails at its first item.
TAssignSource ForeignItems() {
  return {"a collection whose items are of another class",
          [](TAssignSubject&) {
            // The source is a true collection, so its own class is no ground for refusal and the
            // error comes from the items. A destination that dropped its items before copying has
            // to bring them back: ValueCollection must still read "2 [1] [2]".
            auto collection = std::make_shared<TCollection>(CollectionItemClassOf<TCollectionItem>());
            collection->Add();
            collection->Add();
            return TSourceObject{collection, collection.get()};
          },
          TOutcome::Raises};
}

TAssignSubject StringList(bool sample) {
  auto strings = std::make_shared<TStringList>();
  // The destination has two lines and the sample one, so taking the sample must remove a line as
  // well as replace one.
  strings->Add(sample ? L"sample" : L"first");
  if (!sample) strings->Add(L"second");
  TAssignSubject subject = Described(strings, *strings, [s = strings.get()] { return Narrow(s->Text()); });
  // The class is named because the object is a TStringList and the event a member of TStrings,
  // from which the compiler could not deduce a single T.
  CountedBy<TStrings>(subject, *strings, &TStrings::OnChange);
  subject.Change = [s = strings.get()] { s->Add(L"later"); };
  return subject;
}

// Shared by the font, the pen and the brush: set gives the object its destination or sample
// values, and state reads back what must survive a failed assign.
template <class T>
TAssignSubject GraphicsObject(bool sample, std::function<void(T&, bool)> set, std::function<std::string(T&)> state) {
  auto object = std::make_shared<T>();
  set(*object, sample);
  // The state function is copied into the lambda, since the parameter is gone once this function
  // returns while the subject is still in use.
  TAssignSubject subject = Described(object, *object, [o = object.get(), state] { return state(*o); });
  CountedBy<TGraphicsObject>(subject, *object, &TGraphicsObject::OnChange);
  // Switches between two colours so that the new one differs from the present one: red becomes
  // lime, and lime becomes aqua. Setting the same colour again might not count as a change.
  subject.Change = [o = object.get()] { o->SetColor(o->Color() == clLime ? clAqua : clLime); };
  return subject;
}

// Besides its own row this is the destination of the TPersistent::AssignTo row, where a plain
// persistent is handed to it and refused.
TAssignSubject Font(bool sample) {
  return GraphicsObject<TFont>(
      sample,
      [](TFont& f, bool s) {
        f.SetName(s ? L"Arial" : L"Tahoma");
        f.SetHeight(s ? -20 : -11);
        if (s) f.SetStyle(fsBold);
      },
      [](TFont& f) {
        // The colour is read although neither variant sets it, so a failed assign that disturbed
        // it would be noticed.
        return Narrow(f.Name()) + " " + std::to_string(f.Height()) + " " + std::to_string(int(f.Color())) + " " +
               std::to_string(int(f.Style()));
      });
}

TAssignSubject Pen(bool sample) {
  return GraphicsObject<TPen>(
      sample, [](TPen& p, bool s) { p.SetWidth(s ? 3 : 1); },
      [](TPen& p) { return std::to_string(p.Width()) + " " + std::to_string(int(p.Color())); });
}

TAssignSubject Brush(bool sample) {
  return GraphicsObject<TBrush>(
      sample, [](TBrush& b, bool s) { b.SetStyle(s ? TBrushStyle::bsCross : TBrushStyle::bsSolid); },
      [](TBrush& b) { return std::to_string(int(b.Style())) + " " + std::to_string(int(b.Color())); });
}

TAssignSubject Constraints(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  // The constraints belong to the form and are used by reference below, so the form is what the
  // subject keeps.
  TSizeConstraints& constraints = form->Constraints();
  constraints.SetMinWidth(sample ? 90 : 40);
  constraints.SetMaxHeight(sample ? 400 : 300);
  TAssignSubject subject = Described(form, constraints, [&constraints] {
    return std::to_string(constraints.MinWidth()) + " " + std::to_string(constraints.MinHeight()) + " " +
           std::to_string(constraints.MaxWidth()) + " " + std::to_string(constraints.MaxHeight());
  });
  CountedBy(subject, constraints, &TSizeConstraints::OnChange);
  // The setup leaves the minimum height alone; adding one to its present value makes a real change
  // whatever the assign brought.
  subject.Change = [&constraints] { constraints.SetMinHeight(constraints.MinHeight() + 1); };
  return subject;
}

// ---- The styled controls' and classic editors' settings

// A styled label's hot tracking, which the label reads as the pointer comes and goes.
TAssignSubject HotTrack(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  // The label is a plain pointer that the lambdas below use; it stays valid because the subject
  // keeps the form.
  auto* label = CreateComponent<TCounted<TXPLabel>>(form.get());
  label->SetParent(form.get());
  TXPHotTrack& track = label->HotTrack();
  track.TrackFontColor = sample;
  track.HotFontColor = sample ? clRed : clBlue;
  track.HotCursor = sample ? crCross : crHandPoint;
  TAssignSubject subject = Described(form, track, [&track] {
    return std::to_string(track.TrackFontColor) + " " + std::to_string(int(track.HotFontColor)) + " " +
           std::to_string(track.TrackFontStyle) + " " + std::to_string(int(track.HotCursor));
  });
  // Heard is set and Told is not, which turns the check round: RunAssigns demands that the label's
  // repaint count stands still through the assign and the later change.
  subject.Heard = [label] { return label->Invalidations; };
  subject.Change = [&track] { track.HotFontColor = track.HotFontColor == clLime ? clAqua : clLime; };
  return subject;
}

// A collapsing sections panel's animation, which the panel reads as a section collapses.
TAssignSubject CollapseProperties(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  auto* panel = CreateComponent<TCounted<TXPCollapseSectionsPanel>>(form.get());
  panel->SetParent(form.get());
  TXPCollapseProperties& properties = panel->CollapseProperties();
  // Kind and steps both differ between the variants. The interval is left as made, but it is in
  // the state, so a failed assign may not touch it either.
  properties.SetAnimationKind(sample ? TXPAnimationKind::xakSliding : TXPAnimationKind::xakNone);
  properties.SetSteps(sample ? 5 : 16);
  TAssignSubject subject = Described(form, properties, [&properties] {
    return std::to_string(int(properties.AnimationKind())) + " " + std::to_string(properties.Steps()) + " " +
           std::to_string(properties.Interval());
  });
  // As with the hot tracking, the panel's repaints must not move, because these settings tell no
  // one.
  subject.Heard = [panel] { return panel->Invalidations; };
  subject.Change = [&properties] { properties.SetSteps(properties.Steps() + 1); };
  return subject;
}

// A style controller with an editor linked to it, told through its links.
TAssignSubject EditStyleController(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  auto* controller = CreateComponent<TdxEditStyleController>(form.get());
  auto* editor = new TdxInplaceTextEdit(form.get());
  editor->SetParent(form.get());
  // The link gives the controller a real editor to notify, so the assign runs through its links
  // and not on a controller standing alone.
  editor->SetStyleController(controller);
  controller->SetBorderStyle(sample ? xbsFlat : xbs3D);
  controller->SetHotTrack(sample);
  TAssignSubject subject = Described(form, *controller, [controller] {
    return std::to_string(int(controller->BorderStyle())) + " " + std::to_string(int(controller->BorderColor())) +
           " " + std::to_string(controller->HotTrack()) + " " + std::to_string(int(controller->ButtonStyle()));
  });
  // This event passes two objects and so does not fit CountedBy, which takes a TNotifyEvent; the
  // counting is done by hand into the same shared Count.
  controller->OnStyleChanged = [count = subject.Count](TObject*, TObject*) { ++*count; };
  subject.Told = [count = subject.Count] { return *count; };
  // The shadow is not in the state and need not be: after the later change RunAssigns looks only
  // at whether it was told.
  subject.Change = [controller] { controller->SetShadow(!controller->Shadow()); };
  return subject;
}

// An editor counting the layouts its style asks for.
class TLayoutCountingEdit : public TdxInplaceTextEdit {
public:
  using TdxInplaceTextEdit::TdxInplaceTextEdit;
  void LayoutChanged() override {
    // Counted before the inherited work, so a layout that raises part way is still counted.
    ++Layouts;
    TdxInplaceTextEdit::LayoutChanged();
  }
  int Layouts = 0;
};

// An editor's style, told by the layouts of its editor.
TAssignSubject EditStyle(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  auto* editor = new TLayoutCountingEdit(form.get());
  editor->SetParent(form.get());
  TdxEditStyle& style = editor->Style();
  style.SetBorderStyle(sample ? xbsFlat : xbsSingle);
  // Only the sample sets a shadow, so the variants can differ in which values are assigned as well
  // as in the values themselves; AssignedValues is in the state for that reason.
  if (sample) style.SetShadow(true);
  TAssignSubject subject = Described(form, style, [&style] {
    return std::to_string(int(style.AssignedValues())) + " " + std::to_string(int(style.BorderStyle())) + " " +
           std::to_string(style.Shadow()) + " " + std::to_string(int(style.BorderColor()));
  });
  // The style's changes are seen through its editor: each call of LayoutChanged counts as one
  // notice.
  subject.Told = [editor] { return editor->Layouts; };
  subject.Change = [&style] { style.SetHotTrack(!style.HotTrack()); };
  return subject;
}

class TCountedButtons : public TdxEditButtons {
public:
  // The null argument leaves these buttons without an editor, so the overridden Update is where
  // their changes are seen.
  TCountedButtons() : TdxEditButtons(nullptr, CollectionItemClassOf<TdxEditButton>()) {}
  int Updates = 0;
  void Update(TCollectionItem* item) override {
    ++Updates;
    // The inherited Update still runs, so counting does not alter what the buttons do on a change.
    TdxEditButtons::Update(item);
  }
};

// Works only on items of a TdxEditButtons, because the cast is not checked. HasGlyph is asked
// first, so a button without a glyph is described without reading one.
std::string ButtonState(TCollectionItem& item) {
  auto& button = static_cast<TdxEditButton&>(item);
  return std::to_string(int(button.Kind())) + " " + std::to_string(button.Width()) + " " +
         std::to_string(button.Visible()) + " " + std::to_string(button.LeftAlignment()) + " " +
         (button.HasGlyph() ? PictureState(button.Glyph()) : "no glyph");
}

// The destination has two buttons, a 12 wide bkDown and a left-aligned one; the sample has a
// single 30 wide glyph button. Taking the sample must therefore shrink the collection and bring a
// picture across.
std::shared_ptr<TCountedButtons> Buttons(bool sample) {
  auto buttons = std::make_shared<TCountedButtons>();
  TdxEditButton* button = buttons->Add();
  button->SetKind(sample ? bkGlyph : bkDown);
  button->SetWidth(sample ? 30 : 12);
  if (sample) {
    TBitmap glyph;
    // The bitmap is gone at the end of this block while the state reads the glyph later, so this
    // relies on SetGlyph taking a copy of its own.
    button->SetGlyph(&Painted(glyph, true));
  } else {
    buttons->Add()->SetLeftAlignment(true);
  }
  return buttons;
}

TAssignSubject EditButtons(bool sample) {
  std::shared_ptr<TCountedButtons> buttons = Buttons(sample);
  TAssignSubject subject =
      Described(buttons, *buttons, [b = buttons.get()] { return ItemsOf(*b, ButtonState); });
  subject.Told = [b = buttons.get()] { return b->Updates; };
  subject.Change = [b = buttons.get()] { b->GetItem(0)->SetWidth(b->GetItem(0)->Width() + 1); };
  return subject;
}

TAssignSubject EditButton(bool sample) {
  TAssignSubject subject = EditButtons(sample);
  auto* buttons = static_cast<TCountedButtons*>(subject.Object);
  // Only the object under test is narrowed to the first button. State, Told and Change still cover
  // the whole collection, so a button's assign that disturbed its neighbour would show. The cast
  // above has to come first, while Object is still the collection.
  subject.Object = buttons->GetItem(0);
  return subject;
}

// A graphic column's toolbar layout, which the column hands its editor as it opens.
TAssignSubject PopupToolBar(bool sample) {
  auto form = std::make_shared<TLayoutTreeForm>();
  // The unchecked cast holds because the tree is asked for exactly this column class.
  auto* column = static_cast<TdxTreeListGraphicColumn*>(
      form->Tree->CreateColumnEx(ComponentClassOf<TdxTreeListGraphicColumn>(), form->Form.get()));
  TdxPopupToolBarWindow& toolbar = column->PopupToolBar();
  toolbar.SetAlignment(sample ? ptaBottom : ptaTop);
  toolbar.SetCustomButtonCaption(sample ? L"sample" : L"before");
  if (sample) {
    TBitmap glyph;
    // As in Buttons, the local bitmap ends with the block, so the toolbar must have its own copy
    // by then.
    toolbar.SetCustomButtonGlyph(&Painted(glyph, true));
  }
  TAssignSubject subject = Described(form, toolbar, [t = &toolbar] {
    return std::to_string(int(t->Alignment())) + " " + std::to_string(t->Buttons()) + " " +
           Narrow(t->CustomButtonCaption()) + " " + std::to_string(t->ShowCaptions()) + " " +
           (t->HasCustomButtonGlyph() ? PictureState(*t->CustomButtonGlyph()) : "no glyph");
  });
  // The layout matters when the column's editor opens, so neither the assign nor a later change
  // may repaint the tree.
  subject.Heard = [tree = form->Tree] { return tree->Invalidations; };
  subject.Change = [t = &toolbar] { t->SetCustomButtonCaption(t->CustomButtonCaption() + L"+"); };
  return subject;
}

// ---- The tree list's bands and columns, told by the tree's repaints

TAssignSubject TreeSubject(std::shared_ptr<TLayoutTreeForm> form, TObject& object, std::function<std::string()> state) {
  // Leaves Change empty for the caller to fill. RunAssigns calls it on each subject that has Told,
  // and calling an empty function would raise an error.
  TAssignSubject subject = Described(form, object, std::move(state));
  TLayoutTreeList* tree = form->Tree;
  subject.Told = [tree] { return tree->Invalidations; };
  return subject;
}

std::string BandState(TdxTreeListBand& band) {
  return Narrow(band.Caption()) + " " + std::to_string(band.Width()) + " " + std::to_string(band.MinWidth());
}

TAssignSubject Bands(bool sample) {
  auto form = std::make_shared<TLayoutTreeForm>();
  TdxTreeListBands& bands = form->Tree->Bands();
  bands.GetItem(0)->SetCaption(sample ? L"sample" : L"first");
  // The extra band makes the sample's count differ from the destination's, so the assign has to
  // add a band and not just copy settings.
  if (sample) bands.Add()->SetWidth(150);
  TLayoutTreeList* tree = form->Tree;
  TAssignSubject subject = TreeSubject(form, bands, [&bands, tree] {
    std::string state = ItemsOf(bands, [](TCollectionItem& i) { return BandState(static_cast<TdxTreeListBand&>(i)); });
    // Each column's band index is in the state, because columns point into this list: a failed
    // assign that removed bands and put them back could leave the captions right and the columns
    // moved.
    for (int i = 0; i < tree->ColumnCount(); ++i) state += " " + std::to_string(tree->Columns(i)->BandIndex());
    return state;
  });
  subject.Change = [&bands] { bands.GetItem(0)->SetWidth(bands.GetItem(0)->Width() + 1); };
  return subject;
}

TAssignSubject Band(bool sample) {
  auto form = std::make_shared<TLayoutTreeForm>();
  TdxTreeListBand* band = form->Tree->Bands().GetItem(0);
  band->SetCaption(sample ? L"sample" : L"first");
  // The widths 150 and 90 differ along with the captions, so either one being taken shows in
  // BandState.
  band->SetWidth(sample ? 150 : 90);
  TAssignSubject subject = TreeSubject(form, *band, [band] { return BandState(*band); });
  subject.Change = [band] { band->SetWidth(band->Width() + 1); };
  return subject;
}

// One maker serves all the column classes. The variants differ in caption and width, so a
// successful assign is recognised by these two and not by settings special to a class.
template <class C>
TAssignSubject Column(bool sample) {
  auto form = std::make_shared<TLayoutTreeForm>();
  auto* column = static_cast<C*>(form->Tree->CreateColumnEx(ComponentClassOf<C>(), form->Form.get()));
  column->SetCaption(sample ? L"sample" : L"before");
  column->SetWidth(sample ? 140 : 70);
  TAssignSubject subject = TreeSubject(form, *column, [column] {
    TMemoryStream stored;
    WriteProperties(*column, stored);
    // The stored bytes cover a class's own properties without naming them here, so a failed assign
    // that altered one of them shows. Caption and width follow in plain text.
    return Hex(stored.Memory(), stored.Bytes().size()) + " " + Narrow(column->Caption()) + " " +
           std::to_string(column->Width());
  });
  subject.Change = [column] { column->SetWidth(column->Width() + 1); };
  return subject;
}

// ---- The inspector's rows, told by the inspector's repaints

using TCountedInspector = TCounted<TCustomdxInspectorControl>;

// Keeps the form and the inspector together. The form is made by its member initializer, so it
// exists when the constructor's body puts the inspector on it.
struct TInspectorForm {
  std::shared_ptr<TForm> Form = NewForm();
  TCountedInspector* Inspector = nullptr;
  TInspectorForm() {
    Inspector = CreateComponent<TCountedInspector>(Form.get());
    Inspector->SetParent(Form.get());
    Inspector->SetBounds(0, 0, 300, 200);
  }
};

template <class R>
TAssignSubject Row(bool sample) {
  auto form = std::make_shared<TInspectorForm>();
  auto* row = CreateComponent<R>(form->Form.get());
  // Puts the row into the inspector, whose repaints are the only way the row's changes are
  // counted.
  row->SetParentComponent(form->Inspector);
  row->SetCaption(sample ? L"sample" : L"before");
  row->SetReadOnly(sample);
  TAssignSubject subject = Described(form, *row, [row] {
    TMemoryStream stored;
    WriteProperties(*row, stored);
    return Hex(stored.Memory(), stored.Bytes().size()) + " " + Narrow(row->Caption()) + " " +
           std::to_string(row->ReadOnly());
  });
  TCountedInspector* inspector = form->Inspector;
  subject.Told = [inspector] { return inspector->Invalidations; };
  subject.Change = [row] { row->SetCaption(row->Caption() + L"+"); };
  return subject;
}

// Takes over Row's form and repaint count but replaces the object, the state and the change with
// those of a new item. The row is fetched before Object is overwritten, and the item stays valid
// because Keep still holds the form.
TAssignSubject ComplexRowItem(bool sample) {
  TAssignSubject subject = Row<TdxInspectorComplexRow>(sample);
  auto* row = static_cast<TdxInspectorComplexRow*>(subject.Object);
  TdxInspectorComplexRowItem* item = row->Items().Add();
  item->SetWidth(sample ? 120 : 70);
  item->SetFixed(sample);
  subject.Object = item;
  subject.State = [item] {
    // Only the item's own values are compared here; the row's caption and stored properties no
    // longer take part.
    return std::to_string(item->Width()) + " " + std::to_string(item->MinWidth()) + " " + std::to_string(item->Fixed());
  };
  subject.Change = [item] { item->SetWidth(item->Width() + 1); };
  return subject;
}

// ---- The table

const TAssignRow kAssignRows[] = {
    {"TPersistent::Assign", "", PlainPersistent, {}, PersistentAssign, true, true},
    {"TPersistent::AssignTo", "a source that knows no destination", Font,
     {Source<TForeignPersistent>("a plain persistent", TOutcome::Raises)}, PersistentAssign, false},
    {"TClipboard::Assign", "a picture", TheClipboard,
     {PictureOf<TPngImage>("a picture", TOutcome::Changes),
      PictureOf<TUnwritableBitmap>("a picture whose writing raises", TOutcome::RaisesSource)},
     [](TObject&, TObject& source) { Clipboard().Assign(static_cast<TPicture&>(source)); }, false},
    {"TClipboard::Assign", "a metafile", TheClipboard,
     {{"a metafile",
       [](TAssignSubject&) {
         std::shared_ptr<TGraphic> metafile = PaintedGraphic<TMetafile>(true);
         return TSourceObject{metafile, metafile.get()};
       },
       TOutcome::Changes},
      Source<TMetafile>("an empty metafile", TOutcome::Keeps)},
     [](TObject&, TObject& source) { Clipboard().Assign(static_cast<TMetafile&>(source)); }, false},
    {"TClipboard::AssignTo", "damaged picture data", PictureHolder,
     {ClipboardHolding("a picture", [] { return PictureData(L"TPngImage", PngFile()); }, TOutcome::Changes),
      ClipboardHolding("a cut picture", [] { Bytes b = PictureData(L"TPngImage", PngFile()); b.resize(b.size() / 2); return b; },
                       TOutcome::Raises),
      ClipboardHolding("a class name longer than the data", [] { return PictureData(L"TPngImage", {}); }, TOutcome::Raises),
      ClipboardHolding("an unknown class", [] { return PictureData(L"TNoSuchGraphic", PngFile()); }, TOutcome::Raises),
      ClipboardHolding("another kind's data", [] { return PictureData(L"TIcon", PngFile()); }, TOutcome::Raises)},
     [](TObject& destination, TObject&) { Clipboard().AssignTo(static_cast<TPicture&>(destination)); },
     false},
    {"TCollection::Assign", "", ValueCollection, {ForeignItems()}},
    {"TSizeConstraints::Assign", "", Constraints},
    {"TFont::Assign", "", Font},
    {"TPen::Assign", "", Pen},
    {"TBrush::Assign", "", Brush},
    {"TBitmap::Assign", "", GraphicOf<TBitmap>, {Source<TRaisingMetafile>("a metafile", TOutcome::Raises)}},
    {"TIcon::Assign", "", GraphicOf<TIcon>, {Source<TIcon>("an empty icon", TOutcome::Changes)}},
    {"TMetafile::Assign", "", GraphicOf<TMetafile>},
    {"TPicture::Assign", "", PictureHolder,
     {PictureOf<TUnwritableBitmap>("a picture of a class it cannot make", TOutcome::Raises)}},
    {"TStrings::Assign", "", StringList},
    {"TPngImage::Assign", "", GraphicOf<TPngImage>, {kDrawnSource}},
    {"TAlphaBitmap::Assign", "", GraphicOf<TAlphaBitmap>,
     {kDrawnSource, PictureOf<TRaisingMetafile>("a picture whose graphic's drawing raises", TOutcome::Raises)}},
    {"TXPHotTrack::Assign", "", HotTrack},
    {"TXPCollapseProperties::Assign", "", CollapseProperties},
    {"TdxEditStyleController::Assign", "", EditStyleController},
    {"TdxEditStyle::Assign", "", EditStyle},
    {"TdxEditButton::Assign", "", EditButton},
    {"TdxEditButtons::Assign", "", EditButtons, {ForeignItems()}},
    {"TdxPopupToolBarWindow::Assign", "", PopupToolBar},
    {"TdxTreeListBand::Assign", "", Band},
    {"TdxTreeListBands::Assign", "", Bands, {ForeignItems()}},
    {"TdxTreeListColumn::Assign", "", Column<TdxTreeListColumn>},
    {"TdxTreeListMaskColumn::Assign", "", Column<TdxTreeListMaskColumn>},
    {"TdxTreeListMemoColumn::Assign", "", Column<TdxTreeListMemoColumn>},
    {"TdxTreeListDropDownColumn::Assign", "", Column<TdxTreeListDropDownColumn>},
    {"TdxTreeListDateColumn::Assign", "", Column<TdxTreeListDateColumn>},
    {"TdxTreeListButtonColumn::Assign", "", Column<TdxTreeListButtonColumn>},
    {"TdxTreeListCheckColumn::Assign", "", Column<TdxTreeListCheckColumn>},
    {"TdxTreeListImageColumn::Assign", "", Column<TdxTreeListImageColumn>},
    {"TdxTreeListSpinColumn::Assign", "", Column<TdxTreeListSpinColumn>},
    {"TdxTreeListPickColumn::Assign", "", Column<TdxTreeListPickColumn>},
    {"TdxTreeListCalcColumn::Assign", "", Column<TdxTreeListCalcColumn>},
    {"TdxTreeListHyperLinkColumn::Assign", "", Column<TdxTreeListHyperLinkColumn>},
    {"TdxTreeListTimeColumn::Assign", "", Column<TdxTreeListTimeColumn>},
    {"TdxTreeListCurrencyColumn::Assign", "", Column<TdxTreeListCurrencyColumn>},
    {"TdxTreeListMRUColumn::Assign", "", Column<TdxTreeListMRUColumn>},
    {"TdxTreeListGraphicColumn::Assign", "", Column<TdxTreeListGraphicColumn>},
    {"TdxTreeListBlobColumn::Assign", "", Column<TdxTreeListBlobColumn>},
    {"TdxInspectorRow::Assign", "", Row<TdxInspectorTextRow>},
    {"TdxInspectorMaskRow::Assign", "", Row<TdxInspectorMaskRow>},
    {"TdxInspectorCheckRow::Assign", "", Row<TdxInspectorCheckRow>},
    {"TdxInspectorSpinRow::Assign", "", Row<TdxInspectorSpinRow>},
    {"TdxInspectorTimeRow::Assign", "", Row<TdxInspectorTimeRow>},
    {"TdxInspectorCurrencyRow::Assign", "", Row<TdxInspectorCurrencyRow>},
    {"TdxInspectorMemoRow::Assign", "", Row<TdxInspectorMemoRow>},
    {"TdxInspectorDropDownRow::Assign", "", Row<TdxInspectorDropDownRow>},
    {"TdxInspectorDateRow::Assign", "", Row<TdxInspectorDateRow>},
    {"TdxInspectorCalcRow::Assign", "", Row<TdxInspectorCalcRow>},
    {"TdxInspectorPickRow::Assign", "", Row<TdxInspectorPickRow>},
    {"TdxInspectorPopupRow::Assign", "", Row<TdxInspectorPopupRow>},
    {"TdxInspectorButtonRow::Assign", "", Row<TdxInspectorButtonRow>},
    {"TdxInspectorMRURow::Assign", "", Row<TdxInspectorMRURow>},
    {"TdxInspectorHyperLinkRow::Assign", "", Row<TdxInspectorHyperLinkRow>},
    {"TdxInspectorImageRow::Assign", "", Row<TdxInspectorImageRow>},
    {"TdxInspectorCustomBlobRow::Assign", "", Row<TdxInspectorTextBlobRow>},
    {"TdxInspectorGraphicRow::Assign", "", Row<TdxInspectorGraphicRow>},
    {"TdxInspectorTextSpinRow::Assign", "", Row<TdxInspectorTextSpinRow>},
    {"TdxInspectorComplexRow::Assign", "", Row<TdxInspectorComplexRow>},
    {"TdxInspectorComplexRowItem::Assign", "", ComplexRowItem},
};

TEST(AssignsTable, HasARowForEveryAssignTheHeadersDeclare) {
  std::set<std::string> rows;
  // Several rows may share a member, as the two of TClipboard::Assign do; the set folds them into
  // one name before the comparison.
  for (const TAssignRow& row : kAssignRows) rows.insert(row.Member);
  ExpectTheTableTakenFromTheHeaders(TVK_TEST_GROUP_DIR, rows, kAssignFolders, kAssignNames);
}

class Assigns : public ::testing::TestWithParam<TAssignRow> {};
TEST_P(Assigns, RaiseToTheCallerKeepTheDestinationAndLeaveItTellingItsChanges) { RunAssigns(GetParam()); }
// GoogleTest needs a distinct name for each parameter, and the names are made from Member and
// Case. Rows for the same member therefore need different cases, such as "a picture" and "a
// metafile".
INSTANTIATE_TEST_SUITE_P(Assigns, Assigns, ::testing::ValuesIn(kAssignRows),
                         [](const auto& info) { return NameOf(info.param.Member, info.param.Case); });

}  // namespace
}  // namespace loadsandassigns_test
