#include "SmoothText.h"

#include "Convert.h"
#include "Maths.h"
#include "XPBitmapUtils.h"
#include "XPGraphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace tvk {

namespace {

// ---- Pixel buffers

// A 24-bit top-down section with direct row access and its own memory context.
class TFastBMP {
public:
  TFastBMP(int width, int height) : Width(std::max(width, 1)), Height(std::max(height, 1)) {
    Gap = Width % 4;
    RowInc = Width * 3 + Gap;
    Size = std::size_t(RowInc) * std::size_t(Height);
    // Every allocation comes before the section and the context, which only
    // the destructor gives back.
    Pixels.resize(std::size_t(Height));
    void* bits = nullptr;
    Handle = CreateSection(Width, -Height, 24, bits);
    Bits = static_cast<std::uint8_t*>(bits);
    hDC = CreateCompatibleDC(nullptr);
    if (!hDC) {
      DeleteObject(Handle);
      RaiseLastOSError(L"Cannot create a memory context");
    }
    FOld = SelectObject(hDC, Handle);
    for (int y = 0; y < Height; ++y) Pixels[std::size_t(y)] = Bits + std::size_t(y) * std::size_t(RowInc);
  }
  ~TFastBMP() {
    SelectObject(hDC, FOld);
    DeleteDC(hDC);
    DeleteObject(Handle);
  }
  TFastBMP(const TFastBMP&) = delete;
  TFastBMP& operator=(const TFastBMP&) = delete;

  int Gap, RowInc;
  std::size_t Size;
  int Width, Height;
  std::vector<std::uint8_t*> Pixels;  // blue, green, red per pixel
  std::uint8_t* Bits;
  HBITMAP Handle;
  HDC hDC;

private:
  HGDIOBJ FOld;
};

// A buffer that only grows.
void Grow(std::unique_ptr<TFastBMP>& buffer, int width, int height) {
  if (buffer && buffer->Width >= width && buffer->Height >= height) return;
  int w = std::max(width, buffer ? buffer->Width : 0), h = std::max(height, buffer ? buffer->Height : 0);
  buffer.reset();
  buffer = std::make_unique<TFastBMP>(w, h);
}

// ---- The glyph cache

// A character's measures, taken when it is first laid out, and its coverage
// mask, made when it is first drawn (a glyph too large to keep has none: the
// part of it that shows is rendered each time it is drawn).
struct TGlyph {
  std::unique_ptr<std::uint8_t[]> Data;  // Height rows of Width bytes; 255 no ink, 0 full ink
  std::int32_t Height = -1, Width = -1;  // Width -1: not measured yet
  std::int32_t Advance = 0;
};

// Glyphs of a taller cell are not kept: rendering all of one costs with the
// square of the font's size, whatever shows of it.
constexpr int kLargestKeptCell = 512;

constexpr int kPageBits = 8;
constexpr int kPageSize = 1 << kPageBits;
using TGlyphPage = std::array<TGlyph, kPageSize>;

struct TSmoothSymbolSet {
  TFont Font;
  // 65536 glyph records in pages made on first use.
  std::array<std::unique_ptr<TGlyphPage>, 65536 / kPageSize> Pages;
  std::size_t MaskBytes = 0;
  int CellHeight = -1;  // tmHeight + tmDescent, measured once

  TGlyph& Record(wchar_t c) {
    auto& page = Pages[std::size_t(c) >> kPageBits];
    if (!page) page = std::make_unique<TGlyphPage>();
    return (*page)[std::size_t(c) & (kPageSize - 1)];
  }
  std::size_t PageCount() const {
    return std::size_t(std::count_if(Pages.begin(), Pages.end(), [](const auto& p) { return p != nullptr; }));
  }
};

struct TGlyphCache {
  // Slots 1 to 1000; held shared so that a set in use survives its eviction.
  std::array<std::shared_ptr<TSmoothSymbolSet>, kSmoothTextMaxSets + 1> Slots;
  bool Initialised = false;
  int EvictionCursor = 0;
  std::uint64_t Renderings = 0, Evictions = 0, Measures = 0, WrapSteps = 0;
  std::unique_ptr<TFastBMP> Coverage, Background;
};

TGlyphCache gCache;

// Two fonts share a symbol set: colour and character set do not count.
bool SameFontIdentity(const TFont& a, const TFont& b) {
  if (a.Height() > 0) {
    if (a.Height() != b.Height()) return false;
  } else if (a.Size() != b.Size()) {
    return false;
  }
  return a.Name() == b.Name() && a.Pitch() == b.Pitch() && a.PixelsPerInch() == b.PixelsPerInch() &&
         a.Style() == b.Style();
}

std::size_t TotalMaskBytes() {
  std::size_t total = 0;
  for (const auto& set : gCache.Slots)
    if (set) total += set->MaskBytes;
  return total;
}

// Frees the next set after the cursor (round-robin) and answers its slot.
int Evict() {
  do {
    gCache.EvictionCursor = gCache.EvictionCursor % kSmoothTextMaxSets + 1;
  } while (!gCache.Slots[std::size_t(gCache.EvictionCursor)]);
  gCache.Slots[std::size_t(gCache.EvictionCursor)].reset();
  ++gCache.Evictions;
  return gCache.EvictionCursor;
}

std::shared_ptr<TSmoothSymbolSet> FindSymbolSet(const TFont& font) {
  if (!gCache.Initialised) {
    for (auto& slot : gCache.Slots) slot.reset();
    gCache.Initialised = true;
  }
  for (int i = 1; i <= kSmoothTextMaxSets && gCache.Slots[std::size_t(i)]; ++i)
    if (SameFontIdentity(gCache.Slots[std::size_t(i)]->Font, font)) return gCache.Slots[std::size_t(i)];

  const bool overLimit = TotalMaskBytes() > kSmoothTextMaskLimit;
  int slot = 0, i = 1;
  while (i <= kSmoothTextMaxSets && gCache.Slots[std::size_t(i)]) {
    ++i;
    if (i > kSmoothTextMaxSets ||
        ((gCache.EvictionCursor == 0 || i == gCache.EvictionCursor + 1) && overLimit)) {
      slot = Evict();
      break;
    }
  }
  if (!slot) slot = i;
  auto set = std::make_shared<TSmoothSymbolSet>();
  set->Font.SetName(font.Name());
  set->Font.SetPixelsPerInch(font.PixelsPerInch());
  if (font.Height() > 0) set->Font.SetHeight(font.Height());
  else set->Font.SetSize(font.Size());
  set->Font.SetColor(font.Color());
  set->Font.SetPitch(font.Pitch());
  set->Font.SetStyle(font.Style());
  gCache.Slots[std::size_t(slot)] = set;
  return set;
}

// A copy of Font with Style changed, for the glyphs of one character kind.
std::shared_ptr<TSmoothSymbolSet> VariantSet(const TFont& font, TFontStyles add, TFontStyles remove) {
  TFont variant;
  variant.Assign(font);
  variant.SetStyle((font.Style() | add) & ~remove);
  return FindSymbolSet(variant);
}

int MeasureCellHeight(TSmoothSymbolSet& set) {
  if (set.CellHeight < 0) {
    TCompatibleDC dc(nullptr);
    HGDIOBJ old = SelectObject(dc, set.Font.Handle());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    set.CellHeight = int(tm.tmHeight + tm.tmDescent);
  }
  return set.CellHeight;
}

// The font a set's glyphs are rendered in: D times its size, reduced D x D to
// one mask pixel afterwards.
int Supersampling(int cellHeight) { return cellHeight <= 50 ? 16 : cellHeight <= 100 ? 8 : 4; }

void MakeLargeFont(const TSmoothSymbolSet& set, int d, TFont& large) {
  large.Assign(set.Font);
  large.SetColor(clBlack);
  if (large.Size() < 1) large.SetHeight(large.Height() * d);
  else large.SetSize(large.Size() * d);
}

// The large font's measures of C that place its ink.
struct TLargeMeasures {
  SIZE Extent{};
  int CellWidth = 0;
  SIZE Blank{};
};

TLargeMeasures MeasureLarge(TFont& large, wchar_t c) {
  TLargeMeasures m;
  TCompatibleDC measure(nullptr);
  HGDIOBJ oldFont = SelectObject(measure, large.Handle());
  GetTextExtentPoint32W(measure, &c, 1, &m.Extent);
  TEXTMETRICW tm{};
  GetTextMetricsW(measure, &tm);
  m.CellWidth = m.Extent.cx;
  if (tm.tmPitchAndFamily & TMPF_TRUETYPE) {
    ABC abc{};
    if (GetCharABCWidthsW(measure, c, c, &abc)) m.CellWidth = std::max<int>(m.CellWidth, abc.abcA + int(abc.abcB));
  } else {
    m.CellWidth += tm.tmOverhang;
  }
  GetTextExtentPoint32W(measure, L" ", 1, &m.Blank);
  SelectObject(measure, oldFont);
  return m;
}

void MeasureGlyph(TSmoothSymbolSet& set, wchar_t c, TGlyph& glyph) {
  const int d = Supersampling(MeasureCellHeight(set));
  TFont large;
  MakeLargeFont(set, d, large);
  const TLargeMeasures m = MeasureLarge(large, c);
  glyph.Width = std::max(1, (m.CellWidth + d - 1) / d);
  glyph.Advance = (m.Extent.cx + d - 1) / d;
}

bool KeepsMasks(TSmoothSymbolSet& set) { return MeasureCellHeight(set) <= kLargestKeptCell; }

// The mask of C over its columns [Left, Left + Width) and rows [Top, Top + Height),
// into Out (Width bytes a row). A glyph too large to keep is rendered as a
// filled outline, which costs with the part asked for, not with the glyph.
void RenderMask(TSmoothSymbolSet& set, wchar_t c, UINT textFlags, int left, int top, int width, int height,
                std::uint8_t* out) {
  const int d = Supersampling(MeasureCellHeight(set));
  TFont large;
  MakeLargeFont(set, d, large);
  const TLargeMeasures m = MeasureLarge(large, c);
  const bool whole = KeepsMasks(set);
  TFastBMP big(d * width, d * height);
  std::memset(big.Bits, 0xFF, big.Size);
  HGDIOBJ old = SelectObject(big.hDC, large.Handle());
  SetBkMode(big.hDC, TRANSPARENT);
  SetTextColor(big.hDC, RGB(0, 0, 0));
  const int x = ((textFlags & ETO_RTLREADING) ? m.Extent.cx + 1 : 0) - d * left, y = -d * top;
  if (whole) {
    if (set.Font.Style() & fsUnderline) {
      // A blank reaching past the edge carries the underline to the cell's end.
      ExtTextOutW(big.hDC, big.Width - m.Blank.cx / 2, 0, textFlags, nullptr, L" ", 1, nullptr);
    }
    ExtTextOutW(big.hDC, x, y, textFlags, nullptr, &c, 1, nullptr);
  } else {
    HGDIOBJ oldBrush = SelectObject(big.hDC, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(big.hDC, GetStockObject(NULL_PEN));
    BeginPath(big.hDC);
    ExtTextOutW(big.hDC, x, y, textFlags, nullptr, &c, 1, nullptr);
    EndPath(big.hDC);
    FillPath(big.hDC);
    if (set.Font.Style() & (fsUnderline | fsStrikeOut)) {
      // An outline carries no lines: they are drawn from the font's own measures.
      OUTLINETEXTMETRICW otm{};
      otm.otmSize = sizeof(otm);
      if (GetOutlineTextMetricsW(big.hDC, sizeof(otm), &otm)) {
        auto line = [&](int position, int size) {
          const int barTop = y + int(otm.otmTextMetrics.tmAscent) - position;
          RECT bar{0, barTop, big.Width, barTop + std::max(1, size)};
          FillRect(big.hDC, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        };
        if (set.Font.Style() & fsUnderline) line(otm.otmsUnderscorePosition, int(otm.otmsUnderscoreSize));
        if (set.Font.Style() & fsStrikeOut) line(int(otm.otmsStrikeoutPosition), int(otm.otmsStrikeoutSize));
      }
    }
    SelectObject(big.hDC, oldPen);
    SelectObject(big.hDC, oldBrush);
  }
  SelectObject(big.hDC, old);
  GdiFlush();

  // Each mask byte: the average of its d x d block, channels averaged.
  const int area = d * d;
  for (int my = 0; my < height; ++my)
    for (int mx = 0; mx < width; ++mx) {
      int sum[3] = {0, 0, 0};
      for (int by = 0; by < d; ++by) {
        const std::uint8_t* p = big.Pixels[std::size_t(my * d + by)] + std::size_t(mx * d) * 3;
        for (int bx = 0; bx < d; ++bx, p += 3)
          for (int ch = 0; ch < 3; ++ch) sum[ch] += p[ch];
      }
      int average = (sum[0] / area + sum[1] / area + sum[2] / area) / 3;
      out[std::size_t(my) * std::size_t(width) + std::size_t(mx)] = std::uint8_t(average);
    }
  ++gCache.Renderings;
}

// A glyph's measures, for laying text out.
const TGlyph& Glyph(TSmoothSymbolSet& set, wchar_t c) {
  ++gCache.Measures;
  TGlyph& glyph = set.Record(c);
  if (glyph.Width < 0) MeasureGlyph(set, c, glyph);
  return glyph;
}

// A glyph with its mask, for drawing it (none when the set keeps no masks).
const TGlyph& MaskedGlyph(TSmoothSymbolSet& set, wchar_t c, UINT textFlags) {
  TGlyph& glyph = set.Record(c);
  if (glyph.Width < 0) MeasureGlyph(set, c, glyph);
  if (glyph.Height < 0 && KeepsMasks(set)) {
    const int cellHeight = MeasureCellHeight(set);
    glyph.Data = std::make_unique<std::uint8_t[]>(std::size_t(glyph.Width) * std::size_t(cellHeight));
    RenderMask(set, c, textFlags, 0, 0, glyph.Width, cellHeight, glyph.Data.get());
    glyph.Height = cellHeight;
    set.MaskBytes += std::size_t(glyph.Width) * std::size_t(cellHeight);
  }
  return glyph;
}

// ---- Layout

bool IsLineBreakAt(std::wstring_view s, std::size_t i) {
  return i + 1 < s.size() && s[i] == L'\r' && s[i + 1] == L'\n';
}

int LineWidth(TSmoothSymbolSet& set, std::wstring_view line) {
  int width = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const TGlyph& g = Glyph(set, line[i]);
    width += i + 1 < line.size() ? g.Advance : g.Width;
  }
  return width;
}

std::wstring_view TrimRight(std::wstring_view s) {
  while (!s.empty() && s.back() == L' ') s.remove_suffix(1);
  return s;
}

// The width of a line as it grows a character at a time, measured as
// LineWidth measures it with trailing blanks trimmed: a token costs only its
// own characters.
class TRunningWidth {
 public:
  void Add(TSmoothSymbolSet& set, wchar_t c) {
    const TGlyph& g = Glyph(set, c);
    Add(c == L' ', g.Advance, g.Width);
  }
  void Add(bool blank, int advance, int width) {
    if (blank) {
      blanks_ += advance;
      return;
    }
    sealed_ += lastAdvance_ + blanks_;
    blanks_ = 0;
    lastAdvance_ = advance;
    lastWidth_ = width;
    hasLast_ = true;
  }
  // Adds a run of non-blank characters whose advances sum to Advances and
  // whose last one has the measures given.
  void AddRun(int advances, int lastAdvance, int lastWidth) {
    sealed_ += lastAdvance_ + blanks_ + (advances - lastAdvance);
    blanks_ = 0;
    lastAdvance_ = lastAdvance;
    lastWidth_ = lastWidth;
    hasLast_ = true;
  }
  int Width() const { return hasLast_ ? sealed_ + lastWidth_ : 0; }

 private:
  int sealed_ = 0;  // advances of every kept character before the last
  int blanks_ = 0;  // advances of the trailing blanks, kept once a character follows
  int lastAdvance_ = 0, lastWidth_ = 0;
  bool hasLast_ = false;
};

struct TLine {
  WideString Text;
  int FirstIndex;  // running number (1-based) of its first character in the whole text
};

// The length of the token at the start of S: a CR LF pair, a run of letters,
// digits and underscores, or one other character (a surrogate pair whole).
bool IsWordUnit(wchar_t c) { return c == L'_' || IsCharAlphaNumericW(c); }

std::size_t TokenLength(std::wstring_view s) {
  if (IsLineBreakAt(s, 0)) return 2;
  if (!IsWordUnit(s[0])) return NextCharEnd(s, 0);
  std::size_t n = 1;
  while (n < s.size() && IsWordUnit(s[n])) ++n;
  return n;
}

// Lines of Text: wrapped to Width with Wrap, else broken only at CR LF.
std::vector<TLine> BreakLines(TSmoothSymbolSet& set, std::wstring_view text, bool wrap, int width) {
  std::vector<TLine> lines;
  std::size_t pos = 0;
  auto nextBreak = [&](std::size_t from) {
    std::size_t at = from;
    while (at < text.size() && !IsLineBreakAt(text, at)) ++at;
    return at;
  };
  if (!wrap || width <= 0) {
    for (;;) {
      std::size_t end = nextBreak(pos);
      lines.push_back({WideString(text.substr(pos, end - pos)), int(pos) + 1});
      if (end >= text.size()) break;
      pos = end + 2;
    }
    return lines;
  }
  do {
    const std::size_t lineStart = pos;
    std::size_t lineEnd = pos;
    TRunningWidth running;
    while (pos < text.size()) {
      std::size_t length = TokenLength(text.substr(pos));
      if (length == 2 && IsLineBreakAt(text, pos)) {
        pos += 2;  // the break ends the line and goes with it
        break;
      }
      TRunningWidth candidate = running;
      for (wchar_t c : text.substr(pos, length)) candidate.Add(set, c);
      const bool fits = candidate.Width() <= width;
      if (fits || lineEnd == lineStart) {  // a word wider than the line stands alone, unbroken
        running = candidate;
        lineEnd = pos += length;
      }
      if (!fits) break;
    }
    lines.push_back({WideString(text.substr(lineStart, lineEnd - lineStart)), int(lineStart) + 1});
  } while (pos < text.size());
  return lines;
}

int WidestLine(TSmoothSymbolSet& set, const std::vector<TLine>& lines) {
  int width = 0;
  for (const TLine& l : lines) width = std::max(width, LineWidth(set, l.Text));
  return width;
}

int LineHeight(TSmoothSymbolSet& set, int lineSpacing) {
  return ClampSize(std::llround(double(MeasureCellHeight(set)) * lineSpacing / 100.0), INT_MIN, INT_MAX);
}

// Lines times their height, held within an int.
int BlockHeight(int lineHeight, std::size_t lines) {
  return ClampSize(std::int64_t(lineHeight) * std::int64_t(std::min<std::size_t>(lines, INT_MAX)), INT_MIN, INT_MAX);
}

// A rectangle's size in 64 bits: it may span the whole range of an int.
std::int64_t Span(LONG from, LONG to) { return std::int64_t(to) - from; }

int AvailableWidth(const RECT& rect, TXPDrawCaptionFlags flags) {
  return ClampSize((flags & dcfVertical) ? Span(rect.top, rect.bottom) : Span(rect.left, rect.right), INT_MIN,
                   INT_MAX);
}

// The widths a try without wrapping is judged by, for every length N of the
// part of Base that the try keeps: the widest of the lines that part
// completes, and the advance of its last, unfinished line (to which the try's
// fixed rest is joined). One pass over Base, so that the tries, from the
// longest down, cost a step each rather than a measure of the whole try.
struct TPrefixWidths {
  std::vector<int> Complete, Last;
};

TPrefixWidths MeasurePrefixes(TSmoothSymbolSet& set, std::wstring_view base) {
  TPrefixWidths w{std::vector<int>(base.size() + 1), std::vector<int>(base.size() + 1)};
  int complete = 0, advance = 0, line = 0;  // line: the width of the unfinished line
  for (std::size_t i = 0; i < base.size();) {
    if (IsLineBreakAt(base, i)) {
      // Cut between CR and LF the CR is a character of the line.
      w.Complete[i + 1] = complete;
      w.Last[i + 1] = advance + Glyph(set, L'\r').Advance;
      complete = std::max(complete, line);
      advance = line = 0;
      w.Complete[i + 2] = complete;
      w.Last[i + 2] = 0;
      i += 2;
      continue;
    }
    const TGlyph& g = Glyph(set, base[i]);
    line = advance + g.Width;
    advance += g.Advance;
    w.Complete[i + 1] = complete;
    w.Last[i + 1] = advance;
    ++i;
  }
  return w;
}

// Wrapping as BreakLines wraps, a token at a time from measures taken
// beforehand, keeping only what decides whether a try fits: the widest line
// so far (as LineWidth measures it, trailing blanks included) and the line
// being filled.
struct TMeasuredUnit {
  int Advance, Width;
  bool Blank;
};

class TWrapState {
 public:
  explicit TWrapState(int width) : width_(width) {}
  // A token of the units given (a CR LF pair ends the line).
  void AddToken(const TMeasuredUnit* units, std::size_t count, bool lineBreak) {
    if (lineBreak) return EndLine();
    gCache.WrapSteps += count + 1;
    TRunningWidth candidate = running_;
    for (std::size_t i = 0; i < count; ++i) candidate.Add(units[i].Blank, units[i].Advance, units[i].Width);
    Take(candidate, count ? units[count - 1] : TMeasuredUnit{}, SumAdvances(units, count),
         [&] { AddToken(units, count, false); });
  }
  // A run of non-blank units: the advances summed, the last unit's measures.
  void AddRun(int advances, const TMeasuredUnit& last) {
    ++gCache.WrapSteps;
    TRunningWidth candidate = running_;
    candidate.AddRun(advances, last.Advance, last.Width);
    Take(candidate, last, advances, [&] { AddRun(advances, last); });
  }
  // The widest line, once the text has ended.
  int Widest() const { return std::max(widest_, LineNow()); }
  // The widest of the lines ended so far; how many there were; whether the
  // line being filled holds nothing yet.
  int WidestEnded() const { return widest_; }
  int LinesEnded() const { return lines_; }
  bool LineEmpty() const { return empty_; }

 private:
  static int SumAdvances(const TMeasuredUnit* units, std::size_t count) {
    int sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += units[i].Advance;
    return sum;
  }
  int LineNow() const { return lineAdvances_ - last_.Advance + last_.Width; }
  void EndLine() {
    widest_ = std::max(widest_, LineNow());
    *this = TWrapState(width_, widest_, lines_ + 1);
  }
  TWrapState(int width, int widest, int lines) : width_(width), widest_(widest), lines_(lines) {}
  // A token that does not fit ends the line, and starts the next one unless
  // it stood alone.
  template <class TAgain>
  void Take(const TRunningWidth& candidate, const TMeasuredUnit& last, int advances, TAgain again) {
    const bool fits = candidate.Width() <= width_;
    if (!fits && !empty_) {
      EndLine();
      return again();
    }
    running_ = candidate;
    lineAdvances_ += advances;
    last_ = last;
    empty_ = false;
    if (!fits) EndLine();
  }

  int width_;
  int widest_ = 0;
  int lines_ = 0;
  TRunningWidth running_;
  int lineAdvances_ = 0;
  TMeasuredUnit last_{0, 0, false};
  bool empty_ = true;
};

// Whether each try of a wrapped ellipsis fits, judged from one pass over
// Base: the wrapping's state at every token start is kept, and a try goes on
// from the state where its cut falls, with the cut token's part and Rest.
class TWrappedTries {
 public:
  TWrappedTries(TSmoothSymbolSet& set, std::wstring_view base, std::wstring_view rest, int width)
      : base_(base), restText_(rest), width_(width) {
    units_.reserve(base.size());
    for (wchar_t c : base) units_.push_back(Measure(set, c));
    advances_.assign(base.size() + 1, 0);
    for (std::size_t i = 0; i < base.size(); ++i) advances_[i + 1] = advances_[i] + units_[i].Advance;
    for (wchar_t c : rest) restUnits_.push_back(Measure(set, c));
    for (std::size_t at = 0; at < rest.size(); at += restTokens_.back().second)
      restTokens_.push_back({at, TokenLength(rest.substr(at))});
    restBreaks_.reserve(restTokens_.size());
    for (const auto& [at, length] : restTokens_) {
      restBreaks_.push_back(IsLineBreakAt(rest, at));
      int sum = 0;
      for (std::size_t i = at; i < at + length; ++i) sum += restUnits_[i].Advance;
      restAdvances_.push_back(sum);
    }
    // Once a line of Rest ends, the lines after it are the same for every
    // try: the widest of them is known beforehand, from each token on.
    restFresh_.assign(restTokens_.size() + 1, 0);
    for (std::size_t k = restTokens_.size(); k-- > 0;) restFresh_[k] = RestWidest(TWrapState(width), k);
    TWrapState state(width);
    for (std::size_t at = 0; at < base.size();) {
      const std::size_t length = TokenLength(base.substr(at));
      starts_.push_back(at);
      states_.push_back(state);
      state.AddToken(units_.data() + at, length, length == 2 && IsLineBreakAt(base, at));
      at += length;
    }
    starts_.push_back(base.size());
    states_.push_back(state);
  }

  bool Fits(std::size_t n) const {
    // The token the cut falls in, or the one starting at it.
    const std::size_t t = std::size_t(std::upper_bound(starts_.begin(), starts_.end(), n) - starts_.begin()) - 1;
    TWrapState state = states_[t];
    const std::size_t from = starts_[t];
    if (n > from) {
      if (units_[from].Blank || !IsWordUnit(base_[from])) {
        // Only a CR cut from its LF is a part of a one-unit token.
        state.AddToken(units_.data() + from, n - from, false);
      } else {
        state.AddRun(advances_[n] - advances_[from], units_[n - 1]);
      }
    }
    return RestWidest(state, 0) <= width_;
  }

 private:
  static TMeasuredUnit Measure(TSmoothSymbolSet& set, wchar_t c) {
    const TGlyph& g = Glyph(set, c);
    return {g.Advance, g.Width, c == L' '};
  }
  // The widest line once Rest's tokens from the one given are added to State:
  // only those up to where its line ends are walked.
  int RestWidest(TWrapState state, std::size_t from) const {
    for (std::size_t i = from; i < restTokens_.size(); ++i) {
      const auto [at, length] = restTokens_[i];
      const int lines = state.LinesEnded();
      if (!restBreaks_[i] && !restUnits_[at].Blank && length > 1 && IsWordUnit(restText_[at]))
        state.AddRun(restAdvances_[i], restUnits_[at + length - 1]);
      else
        state.AddToken(restUnits_.data() + at, length, restBreaks_[i]);
      // A token that ends a line starts the next one, or stood alone in it.
      if (state.LinesEnded() != lines)
        return std::max(state.WidestEnded(), restFresh_[state.LineEmpty() ? i + 1 : i]);
    }
    return state.Widest();
  }

  std::wstring_view base_, restText_;
  int width_;
  std::vector<TMeasuredUnit> units_, restUnits_;
  std::vector<int> advances_;  // of Base's first N units
  std::vector<std::pair<std::size_t, std::size_t>> restTokens_;
  std::vector<bool> restBreaks_;
  std::vector<int> restAdvances_;  // of each token of Rest
  std::vector<int> restFresh_;     // the widest line of Rest's tokens from each on, on lines of their own
  std::vector<std::size_t> starts_;  // of Base's tokens, and its end
  std::vector<TWrapState> states_;   // the wrapping before each
};

// The first try of an ellipsis that fits (the last one when none does).
WideString Ellipsize(TSmoothSymbolSet& set, const WideString& text, TEllipsisPosition ellipsis, bool wrap,
                     int width) {
  auto fits = [&](const WideString& s) { return WidestLine(set, BreakLines(set, s, wrap, width)) <= width; };
  if (ellipsis == TEllipsisPosition::epNone || fits(text)) return text;
  std::size_t slash = text.rfind(L'\\');
  const bool path = ellipsis == TEllipsisPosition::epPathEllipsis && slash != WideString::npos;
  // A try is the first N characters of Base followed by Rest.
  const WideString base = path ? text.substr(0, slash) : text;
  const WideString rest = path ? L"..." + text.substr(slash) : WideString(L"...");
  const std::size_t lowest = path ? 0 : 1;
  // Without wrapping a try's lines are Base's own: those its first N
  // characters complete, the last one joined to Rest's first line, and Rest's others.
  const bool unwrapped = !wrap || width <= 0;
  TPrefixWidths prefix;
  int restFirst = 0, restOthers = 0;
  if (unwrapped) {
    prefix = MeasurePrefixes(set, base);
    const std::vector<TLine> restLines = BreakLines(set, rest, false, width);
    restFirst = LineWidth(set, restLines.front().Text);
    for (std::size_t i = 1; i < restLines.size(); ++i)
      restOthers = std::max(restOthers, LineWidth(set, restLines[i].Text));
  }
  std::optional<TWrappedTries> wrapped;
  if (!unwrapped) wrapped.emplace(set, base, rest, width);
  auto fitsAt = [&](std::size_t n) {
    if (!unwrapped) return wrapped->Fits(n);
    return std::max({prefix.Complete[n], prefix.Last[n] + restFirst, restOthers}) <= width;
  };
  std::size_t chosen = base.size();
  for (std::size_t n = base.size() + 1; n-- > lowest;) {
    if (SplitsSurrogatePair(base, n)) continue;  // whole characters only
    chosen = n;
    if (fitsAt(n)) break;
  }
  return base.substr(0, chosen) + rest;
}

// ---- Drawing

enum class TTurn { None, Clockwise, Anticlockwise };

struct TPass {
  TCanvas& Canvas;
  RECT Rect;
  WideString Text;
  TFont& Font;
  TColor Color;
  TAlignment Alignment;
  TTextLayout Layout;
  TXPDrawCaptionFlags Flags;
  TEllipsisPosition Ellipsis;
  int LineSpacing;
  int StrikeOutFrom;  // 0: nothing struck out
};

void DrawCustomUnderline(HDC dc, const TFont& font, TColor color, int left, int top, int width) {
  if (width <= 0) return;
  int thickness = std::max(1, (std::abs(font.Size()) + 10) / 20 + 1);
  COLORREF rgb = ColorToRGB(color);
  TColor key = rgb == RGB(255, 255, 255) ? clBlack : clWhite;
  TBitmap line;
  line.SetPixelFormat(TPixelFormat::pf32bit);
  line.SetSize(width, 3 * thickness);
  TCanvas& c = line.Canvas();
  c.Brush().SetColor(key);
  c.FillRect(RECT{0, 0, width, 3 * thickness});
  c.Pen().SetColor(TColor(rgb));
  c.Pen().SetWidth(thickness);
  int middle = (3 * thickness + 1) / 2;
  c.MoveTo(0, middle);
  c.LineTo(width, middle);
  GaussianBlur(line, 1);
  AlphaFromColorDistance(line, key);
  AlphaBlit(dc, left, top, width, 3 * thickness, line.Canvas().Handle(), 0, 0);
}

void DrawPass(const TPass& p) {
  HDC dc = p.Canvas.Handle();
  // In 64 bits, held within an int: the rectangle may reach either end of one.
  const auto at = [](LONG edge, std::int64_t by) { return ClampSize(edge + by, INT_MIN, INT_MAX); };
  const RECT outer{at(p.Rect.left, -1), at(p.Rect.top, -1), at(p.Rect.right, 1), at(p.Rect.bottom, 1)};
  TClipRect clip(dc, outer, !(p.Flags & dcfNoClipping));
  p.Canvas.Font().Assign(p.Font);
  const UINT textFlags = p.Canvas.TextFlags;
  std::shared_ptr<TSmoothSymbolSet> set = FindSymbolSet(p.Canvas.Font());

  const bool strike = p.StrikeOutFrom > 0;
  const TTurn turn = strike || !(p.Flags & dcfVertical) ? TTurn::None
                     : (p.Flags & dcfVertClockwise)      ? TTurn::Clockwise
                                                         : TTurn::Anticlockwise;
  const std::int64_t rectW = Span(p.Rect.left, p.Rect.right), rectH = Span(p.Rect.top, p.Rect.bottom);
  // The text is laid out in an upright rectangle, turned afterwards.
  const std::int64_t areaW = turn == TTurn::None ? rectW : rectH, areaH = turn == TTurn::None ? rectH : rectW;
  const int wrapWidth = ClampSize(areaW, INT_MIN, INT_MAX);

  WideString text = p.Text;
  int accel = 0;
  if (!strike && !(p.Flags & dcfNoPrefix)) accel = StripAccelChars(text);
  const bool wrap = p.Flags & dcfMultiline;
  if (!strike) text = Ellipsize(*set, text, p.Ellipsis, wrap, wrapWidth);
  std::vector<TLine> lines = BreakLines(*set, text, wrap, wrapWidth);
  const int lineHeight = LineHeight(*set, p.LineSpacing);
  const int blockW = WidestLine(*set, lines), blockH = BlockHeight(lineHeight, lines.size());
  if (blockW <= 0 || blockH <= 0) return;

  const std::int64_t bx = p.Alignment == TAlignment::taRightJustify ? areaW - blockW
           : p.Alignment == TAlignment::taCenter    ? (areaW - blockW) / 2
                                                    : 0;
  const std::int64_t by = p.Layout == TTextLayout::tlBottom   ? areaH - blockH
           : p.Layout == TTextLayout::tlCenter ? (areaH - blockH) / 2
                                               : 0;

  // Characters of other kinds come from sets of the font with a style changed.
  const bool underlined = p.Font.Style() & fsUnderline;
  const bool custom = (p.Flags & dcfCustomUnderline) && underlined;
  std::shared_ptr<TSmoothSymbolSet> accelSet = accel > 0 ? VariantSet(p.Canvas.Font(), fsUnderline, 0) : nullptr;
  std::shared_ptr<TSmoothSymbolSet> strikeSet = strike ? VariantSet(p.Canvas.Font(), fsStrikeOut, 0) : nullptr;
  std::shared_ptr<TSmoothSymbolSet> plainSet = custom ? VariantSet(p.Canvas.Font(), 0, fsUnderline) : nullptr;

  // The block's place on the canvas (turned for vertical text).
  RECT device;
  if (turn == TTurn::None)
    device = RECT{at(p.Rect.left, bx), at(p.Rect.top, by), at(p.Rect.left, bx + blockW), at(p.Rect.top, by + blockH)};
  else if (turn == TTurn::Clockwise)
    device = RECT{at(p.Rect.right, -by - blockH), at(p.Rect.top, bx), at(p.Rect.right, -by), at(p.Rect.top, bx + blockW)};
  else
    device = RECT{at(p.Rect.left, by), at(p.Rect.bottom, -bx - blockW), at(p.Rect.left, by + blockH),
                  at(p.Rect.bottom, -bx)};

  // Only the part of the block that the clip lets through is rendered: a long
  // text in a small rectangle needs no buffers of its whole size.
  RECT visible = device, clipBox{};
  const int region = GetClipBox(dc, &clipBox);
  if (region == NULLREGION) visible = RECT{};
  else if (region != ERROR) IntersectRect(&visible, &device, &clipBox);
  const int visibleW = std::max(0, int(visible.right - visible.left));
  const int visibleH = std::max(0, int(visible.bottom - visible.top));
  const int dx = visible.left - device.left, dy = visible.top - device.top;
  // That part in the block's own (upright) coordinates.
  int winX = dx, winY = dy, winW = visibleW, winH = visibleH;
  if (turn == TTurn::Clockwise) {
    winX = dy, winW = visibleH;
    winY = blockH - (dx + visibleW), winH = visibleW;
  } else if (turn == TTurn::Anticlockwise) {
    winX = blockW - (dy + visibleH), winW = visibleH;
    winY = dx, winH = visibleW;
  }

  if (visibleW > 0 && visibleH > 0) {
    Grow(gCache.Coverage, winW, winH);
    TFastBMP& coverage = *gCache.Coverage;
    for (int y = 0; y < winH; ++y) std::memset(coverage.Pixels[std::size_t(y)], 0xFF, std::size_t(winW) * 3);
    for (std::size_t li = 0; li < lines.size(); ++li) {
      const TLine& line = lines[li];
      int lineW = LineWidth(*set, TrimRight(line.Text));
      int penX = p.Alignment == TAlignment::taRightJustify ? blockW - lineW
                 : p.Alignment == TAlignment::taCenter    ? (blockW - lineW) / 2
                                                          : 0;
      // Held within an int: a line far past what shows lands past its end.
      const int top = ClampSize(std::int64_t(li) * lineHeight - winY, -INT_MAX, INT_MAX);
      // A line above what shows may still reach into it: glyphs can be taller than a line.
      if (top >= winH) continue;
      for (std::size_t ci = 0; ci < line.Text.size(); ++ci) {
        int number = line.FirstIndex + int(ci);
        TSmoothSymbolSet* from = set.get();
        if (number == accel && accelSet) from = accelSet.get();
        else if (strikeSet && number >= p.StrikeOutFrom) from = strikeSet.get();
        else if (plainSet) from = plainSet.get();
        const TGlyph& g = Glyph(*from, line.Text[ci]);
        const int left = penX - winX;
        penX += g.Advance;
        // The glyph's rows and columns that show.
        const int r0 = std::max(0, -top), r1 = std::min(MeasureCellHeight(*from), winH - top);
        const int c0 = std::max(0, -left), c1 = std::min(g.Width, winW - left);
        if (r0 >= r1 || c0 >= c1) continue;
        const TGlyph& masked = MaskedGlyph(*from, line.Text[ci], textFlags);
        std::vector<std::uint8_t> part;
        if (!masked.Data) {
          part.resize(std::size_t(c1 - c0) * std::size_t(r1 - r0));
          RenderMask(*from, line.Text[ci], textFlags, c0, r0, c1 - c0, r1 - r0, part.data());
        }
        for (int gy = r0; gy < r1; ++gy) {
          std::uint8_t* row = coverage.Pixels[std::size_t(top + gy)];
          // A kept mask starts at the glyph's column 0, a rendered part at c0.
          const int shift = masked.Data ? 0 : c0;
          const std::uint8_t* mask = masked.Data
                                         ? masked.Data.get() + std::size_t(gy) * std::size_t(masked.Width)
                                         : part.data() + std::size_t(gy - r0) * std::size_t(c1 - c0);
          for (int gx = c0; gx < c1; ++gx) {
            const std::uint8_t ink = mask[gx - shift];
            if (ink != 255) std::memset(row + std::size_t(left + gx) * 3, ink, 3);
          }
        }
      }
    }

    if (custom && turn == TTurn::None) {
      TEXTMETRICW tm{};
      GetTextMetricsW(p.Canvas.Handle(), &tm);
      // The line is cut a little outside what shows, where its blurred ends cannot be seen.
      constexpr int kUnderlineMargin = 8;
      for (std::size_t li = 0; li < lines.size(); ++li) {
        int lineW = LineWidth(*set, TrimRight(lines[li].Text));
        int offset = p.Alignment == TAlignment::taRightJustify ? blockW - lineW
                     : p.Alignment == TAlignment::taCenter    ? (blockW - lineW) / 2
                                                              : 0;
        const std::int64_t lineLeft = std::int64_t(device.left) + offset;
        const int from = int(std::max<std::int64_t>(lineLeft, std::int64_t(visible.left) - kUnderlineMargin));
        const int to = int(std::min<std::int64_t>(lineLeft + lineW, std::int64_t(visible.right) + kUnderlineMargin));
        const std::int64_t lineTop = device.top + std::int64_t(li) * lineHeight + tm.tmAscent;
        if (lineTop >= visible.bottom) continue;  // below what shows (and perhaps past an int)
        DrawCustomUnderline(dc, p.Font, p.Color, from, int(lineTop), to - from);
      }
    }

    Grow(gCache.Background, visibleW, visibleH);
    TFastBMP& background = *gCache.Background;
    BitBlt(background.hDC, 0, 0, visibleW, visibleH, dc, visible.left, visible.top, SRCCOPY);
    GdiFlush();
    const COLORREF rgb = ColorToRGB(p.Color);
    const int ink[3] = {int(GetBValue(rgb)), int(GetGValue(rgb)), int(GetRValue(rgb))};
    for (int wj = 0; wj < winH; ++wj) {
      const std::uint8_t* cov = coverage.Pixels[std::size_t(wj)];
      const int j = wj + winY;
      for (int wi = 0; wi < winW; ++wi) {
        int c = cov[std::size_t(wi) * 3];
        if (c == 255) continue;
        const int i = wi + winX;
        int px = turn == TTurn::None ? i : turn == TTurn::Clockwise ? blockH - 1 - j : j;
        int py = turn == TTurn::None ? j : turn == TTurn::Clockwise ? i : blockW - 1 - i;
        std::uint8_t* pixel = background.Pixels[std::size_t(py - dy)] + std::size_t(px - dx) * 3;
        for (int ch = 0; ch < 3; ++ch)
          pixel[ch] = c == 0 ? std::uint8_t(ink[ch]) : std::uint8_t((pixel[ch] * c + ink[ch] * (255 - c)) >> 8);
      }
    }
    BitBlt(dc, visible.left, visible.top, visibleW, visibleH, background.hDC, 0, 0, SRCCOPY);
  }

  if ((p.Flags & dcfFocusRect) && !strike) {
    RECT shown;
    if (IntersectRect(&shown, &device, &p.Rect)) {
      const RECT focus{at(shown.left, -1), at(shown.top, -1), at(shown.right, 1), at(shown.bottom, 1)};
      SetTextColor(dc, ColorToRGB(kSystemColor | COLOR_WINDOWFRAME));
      SetBkColor(dc, ColorToRGB(clBtnFace));
      DrawFocusRect(dc, &focus);
    }
  }
}

}  // namespace

int TSmoothTextRenderer::SmoothTextWidth(TCanvas& canvas, const WideString& text, const RECT& rect,
                                         TXPDrawCaptionFlags flags) {
  std::shared_ptr<TSmoothSymbolSet> set = FindSymbolSet(canvas.Font());
  return WidestLine(*set, BreakLines(*set, text, flags & dcfMultiline, AvailableWidth(rect, flags)));
}

int TSmoothTextRenderer::SmoothTextHeight(TCanvas& canvas, const WideString& text, const RECT& rect,
                                          TXPDrawCaptionFlags flags, int lineSpacing) {
  std::shared_ptr<TSmoothSymbolSet> set = FindSymbolSet(canvas.Font());
  int lines = 1;
  if (flags & dcfMultiline)
    lines = int(BreakLines(*set, text, true, AvailableWidth(rect, flags)).size());
  return BlockHeight(LineHeight(*set, lineSpacing), std::size_t(lines));
}

void TSmoothTextRenderer::SmoothTextOut(TCanvas& canvas, const RECT& rect, const WideString& text, TFont& font,
                                        TColor fontColor, TAlignment alignment, TTextLayout layout,
                                        TXPDrawCaptionFlags flags, TEllipsisPosition ellipsis, int lineSpacing) {
  if (flags & dcfSunkenDisabled) {
    // A pixel down and right, held within an int: the rectangle may reach either end of one.
    const auto moved = [](LONG value) { return ClampSize(std::int64_t(value) + 1, INT_MIN, INT_MAX); };
    const RECT shifted{moved(rect.left), moved(rect.top), moved(rect.right), moved(rect.bottom)};
    DrawPass({canvas, shifted, text, font, clBtnHighlight, alignment, layout, flags & ~dcfFocusRect, ellipsis,
              lineSpacing, 0});
    DrawPass({canvas, rect, text, font, clBtnShadow, alignment, layout, flags, ellipsis, lineSpacing, 0});
    return;
  }
  DrawPass({canvas, rect, text, font, fontColor, alignment, layout, flags, ellipsis, lineSpacing, 0});
}

void TSmoothTextRenderer::SmoothTextOut_MakeStrikeOutAfter(TCanvas& canvas, const RECT& rect, const WideString& text,
                                                           int strikeOutStartPos, TFont& font, TColor fontColor,
                                                           TAlignment alignment, TTextLayout layout,
                                                           TXPDrawCaptionFlags flags, int lineSpacing) {
  if (strikeOutStartPos <= 0)
    return SmoothTextOut(canvas, rect, text, font, fontColor, alignment, layout, flags, TEllipsisPosition::epNone,
                         lineSpacing);
  if (flags & dcfVertical) throw Exception(L"Can't do Vertical Text when some of the text will be drawn Strike-Out.");
  DrawPass({canvas, rect, text, font, fontColor, alignment, layout, flags, TEllipsisPosition::epNone, lineSpacing,
            strikeOutStartPos});
}

TSmoothTextStats SmoothTextStats() {
  TSmoothTextStats stats;
  stats.GlyphRenderings = gCache.Renderings;
  stats.Evictions = gCache.Evictions;
  stats.CharacterMeasures = gCache.Measures;
  stats.WrapSteps = gCache.WrapSteps;
  for (const auto& set : gCache.Slots) {
    if (!set) continue;
    ++stats.SymbolSets;
    stats.MaskBytes += set->MaskBytes;
    stats.RecordBytes += set->PageCount() * sizeof(TGlyphPage) + sizeof(TSmoothSymbolSet);
  }
  return stats;
}

bool SmoothTextStartup() {
  gCache.Initialised = false;
  gCache.EvictionCursor = 0;
  gCache.Coverage.reset();
  gCache.Background.reset();
  return true;
}

void SmoothTextShutdown() {
  for (auto& slot : gCache.Slots) slot.reset();
  gCache.Coverage.reset();
  gCache.Background.reset();
  gCache.Initialised = false;
  gCache.EvictionCursor = 0;
}

}  // namespace tvk
