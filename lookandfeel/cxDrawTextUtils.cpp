/*
 * Lays out and draws text on a device context row by row. DrawTextInRect drives it: format flags
 * and font metrics become a TcxTextParams, SplitTextIntoRows cuts the text into measured rows,
 * PlaceTextRows gives them origins, and then either the rectangle is sized to the rows or
 * OutputTextRowsHighlighted paints them. Rows point into the text they were cut from, so that text
 * has to outlive them unchanged. Measuring and output go through the Platform wrappers, which
 * choose the wide or the ANSI call. The start routine must run before patterned rows are drawn,
 * since it makes their brushes.
 */
#include "cxDrawTextUtils.h"

#include "Application.h"
#include "Convert.h"
#include "cxControls.h"
#include "dxCore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

namespace tvk {

namespace text_layout {

// Shared by all drawing and owned by the unit: made in cxDrawTextUtilsUnitStart, null before it
// and again after cxDrawTextUtilsUnitStop.
HBRUSH gNormalRowPattern = nullptr, gBoldRowPattern = nullptr;

constexpr wchar_t kLayoutCR = L'\r', kLayoutLF = L'\n';
constexpr wchar_t kLayoutEllipsis[] = L"...";

bool IsLayoutBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The flags that decide where a row ends, fixed for a whole split except LastRowWithEllipsis,
// which SplitTextIntoRows sets anew before it cuts each row.
struct TTextRowFormat {
  TcxTextAlignX Align;
  bool BreakByWords, BreakByChars, CalcRect, EditControl, EndEllipsis, ExpandTabs, ExcelStyle, SingleLine;
  bool LastRowWithEllipsis;
};

TTextRowFormat BuildRowFormat(const TcxTextParams& P) {
  TTextRowFormat f{};
  f.Align = P.TextAlignX;
  // Justified and distributed text wraps even without the word break flag, as there would
  // otherwise be no wrapped rows to stretch. A single line never wraps, whatever the other flags
  // say.
  f.BreakByWords = !P.SingleLine && (P.WordBreak || P.TextAlignX == taJustifyX || P.TextAlignX == taDistributeX);
  // Breaking inside a word is only a refinement of word wrapping: with BreakByWords off, the
  // character break and edit control flags have no effect here.
  f.BreakByChars = f.BreakByWords && (P.CharBreak || P.EditControl);
  f.CalcRect = P.CalcRect;
  f.EditControl = P.EditControl;
  f.EndEllipsis = P.EndEllipsis;
  f.ExpandTabs = P.ExpandTabs;
  f.ExcelStyle = P.ExcelStyle;
  f.SingleLine = P.SingleLine;
  return f;
}

bool IsFarEastSystemLocale() { return GetSystemMetrics(SM_DBCSENABLED) != 0; }

// The logical extent of ADevice device pixels.
SIZE LogicalSizeOfDevicePixelsOnDC(HDC ADC, int ADevice) {
  // Two points are converted and only their distance is kept, so the window and viewport origins
  // cancel out. The absolute value covers mapping modes whose y axis points up.
  POINT p[2] = {{0, 0}, {ADevice, ADevice}};
  DPtoLP(ADC, p, 2);
  return SIZE{std::abs(p[1].x - p[0].x), std::abs(p[1].y - p[0].y)};
}

const wchar_t* FindLineEnd(const wchar_t* p, const wchar_t* AEnd) {
  while (p < AEnd && *p != kLayoutCR && *p != kLayoutLF) ++p;
  return p;
}

// Past a CR LF / LF CR pair (or a lone CR or LF) at p.
const wchar_t* SkipLineBreak(const wchar_t* p, const wchar_t* AEnd) {
  if (p >= AEnd) return p;
  const wchar_t first = *p++;
  // Only two different characters form a pair. LF LF is therefore two breaks with an empty row
  // between them, while CR LF is one.
  if (p < AEnd && ((first == kLayoutCR && *p == kLayoutLF) || (first == kLayoutLF && *p == kLayoutCR))) ++p;
  return p;
}

// Finds by bisection how much of a word fits in AMaxWidth and answers the end of that part. The
// caller has already found the word too wide, so the full length is never tried as an answer.
const wchar_t* BreakWordToFit(HDC ADC, const wchar_t* AText, int ALength, bool AExpandTabs, int AMaxWidth,
                              TcxCalcTextExtentsProc ACalc, void* AUserData) {
  // lo is the longest length known to fit and hi the shortest known not to. With five characters
  // of which two fit: 2 fits, so lo is 2; 3 is too wide, so hi is 3; the loop ends and the cut is
  // at 2.
  int lo = 0, hi = ALength;
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    SIZE size{};
    ACalc(ADC, AText, mid, size, AUserData, AExpandTabs);
    if (size.cx > AMaxWidth) hi = mid;
    else lo = mid;
  }
  // Whole characters, at least one: a surrogate pair is never parted.
  const std::wstring_view word(AText, std::size_t(std::max(ALength, 0)));
  const std::size_t cut = WholeCharCut(word, std::size_t(lo));
  // Even when nothing fits, one whole character is taken. Without that the next row would start
  // where this one did and the splitting loop would never end.
  return AText + (cut > 0 ? cut : NextCharEnd(word, 0));
}

// Cuts one row starting at ARowStart and answers where the next one starts. It adds chunk after
// chunk, measuring from the row's start each time, until the width is passed, a line break is met
// or the text ends. The row's length may end up shorter than the distance to the next start, since
// blanks and line breaks at the cut belong to neither row.
const wchar_t* GetNextRowStart(HDC ADC, const wchar_t* ARowStart, const wchar_t* AEnd, void* AUserData,
                               TcxCalcTextExtentsProc ACalc, TcxTextRow& ARow, const TTextRowFormat& F, int AMaxWidth) {
  ARow.Text = ARowStart;
  const wchar_t* p = ARowStart;
  const wchar_t* rowEnd = nullptr;
  const wchar_t* next = nullptr;
  bool wrapped = false;
  // Width of the row up to p, from the last chunk that fitted. It is what a word broken by
  // characters has to subtract from the room it gets.
  int previousWidth = 0;
  while (p < AEnd) {
    const wchar_t* chunkEnd = F.BreakByWords && !F.CalcRect ? GetNextWordBreak(p, AEnd) : FindLineEnd(p, AEnd);
    SIZE size{};
    ACalc(ADC, ARowStart, int(chunkEnd - ARowStart), size, AUserData, F.ExpandTabs);
    if (F.BreakByWords && size.cx > AMaxWidth) {
      wrapped = true;
      // The chunk that overflows moves to the next row, unless it is the row's first chunk, where
      // moving it would leave an empty row. On a last row that takes an ellipsis it stays as well,
      // so that the row is filled to its edge before it is cut.
      if (p != ARowStart && !F.LastRowWithEllipsis) {
        rowEnd = next = p;
      } else if (F.BreakByChars) {
        rowEnd = next = BreakWordToFit(ADC, p, int(chunkEnd - p), F.ExpandTabs, AMaxWidth - previousWidth, ACalc,
                                       AUserData);
      } else {
        // A word that may not be broken is left to overflow the row.
        rowEnd = next = chunkEnd;
        // A line break right behind the overflowing word is consumed with it, since the next row
        // would otherwise begin at the break and come out empty. The row then counts as ended by a
        // line break, not as wrapped.
        if (F.EndEllipsis && chunkEnd < AEnd && (*chunkEnd == kLayoutCR || *chunkEnd == kLayoutLF)) {
          next = SkipLineBreak(chunkEnd, AEnd);
          wrapped = false;
        }
      }
      break;
    }
    if (chunkEnd < AEnd && (*chunkEnd == kLayoutCR || *chunkEnd == kLayoutLF)) {
      rowEnd = chunkEnd;
      next = SkipLineBreak(chunkEnd, AEnd);
      break;
    }
    p = chunkEnd;
    previousWidth = size.cx;
  }
  // The text ran out before any break or overflow, so the row takes all that is left.
  if (!rowEnd) rowEnd = next = p;
  ARow.TextLength = int(rowEnd - ARowStart);
  // Blanks are dropped only where the text was wrapped. Those next to a real line break, or at the
  // end of the text, are part of what was written and stay.
  if (wrapped && next < AEnd) {
    switch (F.Align) {
      case taLeft:
        // When "ab cd" wraps because the blank after "ab" no longer fits, the cut lies before that
        // blank. Skipping it lets the next row start flush with "cd".
        if (IsLayoutBlank(*next)) ++next;
        break;
      case taCenterX:
        // A trailing blank would be measured with the row and push centred text left by half its
        // width.
        if (ARow.TextLength > 0 && IsLayoutBlank(ARowStart[ARow.TextLength - 1])) --ARow.TextLength;
        if (IsLayoutBlank(*next)) ++next;
        break;
      case taRight:
        if (ARow.TextLength > 0 && IsLayoutBlank(ARowStart[ARow.TextLength - 1])) --ARow.TextLength;
        break;
      default:
        break;
    }
    if (F.ExcelStyle)
      while (next < AEnd && *next == L' ') ++next;
  }
  // Distributed text stretches all its rows; justified text only those that wrapped, so the last
  // row of a paragraph keeps its natural spacing. Trailing blanks go first, or part of the extra
  // width would land behind the last word and keep it off the right edge.
  if (F.Align == taDistributeX || (wrapped && F.Align == taJustifyX)) {
    while (ARow.TextLength > 0 && IsLayoutBlank(ARowStart[ARow.TextLength - 1])) --ARow.TextLength;
    ARow.BreakCount = int(std::count_if(ARowStart, ARowStart + ARow.TextLength, IsLayoutBlank));
  }
  return next;
}

// Tells whether the row being added is the last one; AHeight already includes that row. Drawing
// from the top, an edit control stops at the last row that fits whole, other text at the first
// that passes the bottom. With rows of 16 in a height of 40, an edit control ends at row 2, as 32
// + 16 > 40, other text at row 3, as 48 > 40. In the remaining cases only AMaxLineCount, if
// positive, sets an end.
bool IsLastTextRow(const TcxTextParams& P, int ACount, std::int64_t AHeight, std::int64_t AMaxHeight,
                   int AMaxLineCount) {
  if (P.SingleLine) return true;
  if (P.TextAlignY == taTop && !P.CalcRect && !P.CalcRowCount) {
    if (P.EditControl && !P.NoClip) return AHeight + P.FullRowHeight > AMaxHeight;
    return AHeight > AMaxHeight;
  }
  return AMaxLineCount >= 1 && ACount >= AMaxLineCount;
}

// OutputTextRowsHighlighted asks this because a metafile is played back later on some other
// surface: visibility on this one means nothing there, and no highlight is recorded.
bool IsMetafileTextDC(HDC ADC) {
  const DWORD type = GetObjectType(ADC);
  return type == OBJ_METADC || type == OBJ_METAFILE || type == OBJ_ENHMETADC || type == OBJ_ENHMETAFILE;
}

// Right-to-left text of a right-to-left character set is highlighted from the row's right end.
bool IsMirroredHighlightText(const wchar_t* AText, int ALength, uint8_t ACharSet) {
  // The default character set names no script, so the one belonging to the system's ANSI code page
  // is used instead. With TCI_SRCCODEPAGE the function takes the code page number itself in its
  // pointer argument, hence the casts.
  if (ACharSet == DEFAULT_CHARSET) {
    CHARSETINFO info{};
    if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(GetACP())), &info, TCI_SRCCODEPAGE))
      ACharSet = uint8_t(info.ciCharset);
  }
  if (ACharSet != HEBREW_CHARSET && ACharSet != ARABIC_CHARSET) return false;
  // One character of the Hebrew or Arabic blocks is enough. A row of plain Latin text in such a
  // font keeps its highlight measured from the left.
  return std::any_of(AText, AText + ALength, [](wchar_t c) { return c >= 0x0590 && c <= 0x06FF; });
}

int RowPrefixWidth(HDC ADC, const wchar_t* AText, int ACount, bool AExpandTabs) {
  if (ACount <= 0) return 0;
  SIZE size{};
  CalcTextExtents(ADC, AText, ACount, size, AExpandTabs);
  return size.cx;
}

void OutputTextRow(HDC ADC, const TcxTextRow& ARow, const TcxTextParams& P) {
  if (P.ExpandTabs)
    PlatformTabbedTextOut(ADC, ARow.TextOriginX, ARow.TextOriginY, ARow.Text, ARow.TextLength, ARow.TextOriginX);
  else
    PlatformTextOut(ADC, ARow.TextOriginX, ARow.TextOriginY, ARow.Text, ARow.TextLength);
}

void OutputRowEndEllipsis(HDC ADC, const TcxTextRow& ARow, const TcxTextParams& P, const RECT& ABand) {
  // The ellipsis starts where the row's text ends, so TextExtents must already be those of the
  // shortened row. If that point is at or past the band's right edge, nothing is written.
  const int x = ARow.TextOriginX + ARow.TextExtents.cx;
  if (x >= ABand.right) return;
  // Clipping is asked for only when the ellipsis would cross the edge: at x 90 with a width of 12
  // and a right edge of 100 it is clipped, at x 88 it is not.
  const bool clip = !P.NoClip && x + P.EndEllipsisWidth > ABand.right;
  PlatformExtTextOut(ADC, x, ARow.TextOriginY, clip ? ETO_CLIPPED : 0, clip ? &ABand : nullptr, kLayoutEllipsis, 3);
}

// The clip region of the DC, or null when it has none (restored by RestoreRowClip).
HRGN SaveRowClip(HDC ADC) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn answers 1 only if the context has a clip region. The null returned otherwise is
  // later passed to SelectClipRgn, which then removes clipping, so both states are restored by the
  // same call.
  if (GetClipRgn(ADC, region) != 1) {
    DeleteObject(region);
    return nullptr;
  }
  return region;
}

void RestoreRowClip(HDC ADC, HRGN ARegion) {
  // The context keeps a copy of the region it is given, so the saved one can be deleted right
  // after. Each saved region must be handed back exactly once.
  SelectClipRgn(ADC, ARegion);
  if (ARegion) DeleteObject(ARegion);
}

// The row cut to what fits before the ellipsis, measured again.
void PrepareRowEndEllipsis(HDC ADC, TcxTextRow& ARow, const TcxTextParams& P, const RECT& R) {
  // Held at zero for a rectangle narrower than the ellipsis itself.
  const int available = std::max(0, int(R.right - R.left) - P.EndEllipsisWidth);
  int fit = 0;
  SIZE size{};
  PlatformGetTextExtentExPoint(ADC, ARow.Text, ARow.TextLength, available, &fit, size);
  // Whole characters: a surrogate pair stays whole, or goes whole.
  const std::wstring_view text(ARow.Text, std::size_t(std::max(ARow.TextLength, 0)));
  std::size_t kept = WholeCharCut(text, std::size_t(std::max(fit, 0)));
  // Left-aligned text keeps its first character even if it does not fit, so the row never shrinks
  // to a bare ellipsis. With other alignments it may.
  if (P.TextAlignX == taLeft && kept == 0) kept = NextCharEnd(text, 0);
  ARow.TextLength = int(kept);
  CalcTextExtents(ADC, ARow.Text, ARow.TextLength, ARow.TextExtents, P.ExpandTabs);
}

}  // namespace text_layout

using namespace text_layout;

// Makes room for ACount rows and clears the last of them; earlier rows keep their contents. Growth
// may move the dynamic rows, so a reference to a row is to be taken after this call, as
// SplitTextIntoRows does. The rows beyond the static ones grow with four to spare, so that adding
// rows one at a time does not resize on each step.
void SetTextRowCount(TcxTextRows& ARows, int ACount) {
  ACount = std::max(ACount, 0);
  if (ACount > cxStaticTextRowCount && int(ARows.DynamicRows.size()) < ACount - cxStaticTextRowCount)
    ARows.DynamicRows.resize(std::size_t(ACount - cxStaticTextRowCount + 4));
  ARows.Count = ACount;
  if (ACount > 0) ARows.Row(ACount - 1) = TcxTextRow{};
}

void FillTextParamsFromDC(HDC ADC, UINT AFormat, TcxTextParams& AParams, double ALineSpacing) {
  AParams = TcxTextParams{};
  TEXTMETRICW metric{};
  bool haveMetric = GetTextMetricsW(ADC, &metric) != FALSE;
  // Where the wide call fails, the ANSI one supplies the fields used below. If both fail, the
  // metric values keep the defaults of a fresh TcxTextParams.
  if (!haveMetric) {
    TEXTMETRICA ansi{};
    if (GetTextMetricsA(ADC, &ansi)) {
      haveMetric = true;
      metric.tmHeight = ansi.tmHeight;
      metric.tmWeight = ansi.tmWeight;
      // Going through unsigned char keeps a break character above 127 from being sign-extended
      // into a wrong wide character.
      metric.tmBreakChar = wchar_t(static_cast<unsigned char>(ansi.tmBreakChar));
      metric.tmMaxCharWidth = ansi.tmMaxCharWidth;
      metric.tmCharSet = ansi.tmCharSet;
      metric.tmExternalLeading = ansi.tmExternalLeading;
    }
  }
  if (haveMetric) {
    AParams.Bold = metric.tmWeight >= FW_BOLD;
    AParams.BreakChar = metric.tmBreakChar;
    AParams.MaxCharWidth = metric.tmMaxCharWidth;
    AParams.RowHeight = metric.tmHeight;
    AParams.CharSet = metric.tmCharSet;
    if (AFormat & CXTO_EXTERNALLEADING) AParams.tmExternalLeading = metric.tmExternalLeading;
  }
  // The three alignment bits can hold values past the last alignment; those are taken as
  // taDistributeX.
  AParams.TextAlignX = TcxTextAlignX(std::min<UINT>(AFormat & 0x7, taDistributeX));
  AParams.TextAlignY = TcxTextAlignY((AFormat & 0x30) >> 4);
  AParams.WordBreak = AFormat & CXTO_WORDBREAK;
  AParams.SingleLine = AFormat & CXTO_SINGLELINE;
  AParams.ExpandTabs = AFormat & CXTO_EXPANDTABS;
  AParams.EndEllipsis = AFormat & CXTO_END_ELLIPSIS;
  AParams.PatternedText = AFormat & CXTO_PATTERNEDTEXT;
  AParams.ExternalLeading = AFormat & CXTO_EXTERNALLEADING;
  AParams.EditControl = AFormat & CXTO_EDITCONTROL;
  AParams.NoClip = AFormat & CXTO_NOCLIP;
  AParams.AutoIndents = AFormat & CXTO_AUTOINDENTS;
  // On systems with double-byte character sets enabled, words may be broken anywhere even if the
  // caller did not ask for it.
  AParams.CharBreak = (AFormat & CXTO_CHARBREAK) || IsFarEastSystemLocale();
  AParams.PreventLeftExceed = AFormat & CXTO_PREVENT_LEFT_EXCEED;
  AParams.PreventTopExceed = AFormat & CXTO_PREVENT_TOP_EXCEED;
  AParams.CalcRect = AFormat & CXTO_CALCRECT;
  AParams.CalcRowCount = AFormat & CXTO_CALCROWCOUNT;
  AParams.HidePrefix = AFormat & CXTO_HIDEPREFIX;
  AParams.ExcelStyle = AFormat & CXTO_EXCELSTYLE;
  // At least 1, as a scaled mapping can round a device pixel down to nothing, and indents and
  // pattern bars built on it would vanish.
  AParams.OnePixel = std::max<LONG>(1, LogicalSizeOfDevicePixelsOnDC(ADC, 1).cx);
  // Held within an int: a spacing may be any factor.
  const double fullRow = std::nearbyint(double(AParams.RowHeight + AParams.tmExternalLeading) * ALineSpacing);
  AParams.FullRowHeight = int(std::clamp(fullRow, double(INT_MIN), double(INT_MAX)));
  // The flag is only a permission: bars replace the text when a row is lower than six device
  // pixels. At one unit per pixel a height of 5 gives bars, a height of 6 real text.
  if (AParams.PatternedText) AParams.PatternedText = AParams.RowHeight < LogicalSizeOfDevicePixelsOnDC(ADC, 6).cy;
  if (AParams.EndEllipsis) {
    SIZE size{};
    PlatformGetTextExtentPoint(ADC, kLayoutEllipsis, 3, size);
    AParams.EndEllipsisWidth = size.cx;
  }
}

void FillTextParamsFromCanvas(TCanvas& ACanvas, UINT AFormat, TcxTextParams& AParams, double ALineSpacing) {
  FillTextParamsFromDC(ACanvas.StateHandle(), AFormat, AParams, ALineSpacing);
}

// Indents are counted in pixels and scaled by OnePixel; AutoIndents adds two more on all four
// sides. With OnePixel 1, AutoIndents and indents of 3 and 1, a span from 0 to 100 becomes 5 to
// 97.
RECT ApplyTextIndents(const RECT& R, const TcxTextParams& AParams, int ALeftIndent, int ARightIndent) {
  RECT result = R;
  if (AParams.AutoIndents) InflateRect(&result, -2 * AParams.OnePixel, -2 * AParams.OnePixel);
  result.left += ALeftIndent * AParams.OnePixel;
  result.right -= ARightIndent * AParams.OnePixel;
  return result;
}

// Undoes ApplyTextIndents with the same parameters: 5 to 97 goes back to 0 to 100. A change to one
// of the two has to be made in the other, or measured rectangles will not match the drawn ones.
RECT RemoveTextIndents(const RECT& R, const TcxTextParams& AParams, int ALeftIndent, int ARightIndent) {
  RECT result = R;
  result.left -= ALeftIndent * AParams.OnePixel;
  result.right += ARightIndent * AParams.OnePixel;
  if (AParams.AutoIndents) InflateRect(&result, 2 * AParams.OnePixel, 2 * AParams.OnePixel);
  return result;
}

bool CanLayoutText(const TcxTextParams& AParams, const RECT& R) {
  // In 64 bits: a rectangle from one end of an int to the other is no empty one.
  const std::int64_t width = std::int64_t(R.right) - R.left, height = std::int64_t(R.bottom) - R.top;
  // When measuring, the height is a result and may come in as zero; only a width is needed to wrap
  // in.
  if (AParams.CalcRect) return width > 0;
  return width >= 1 && height >= 1;
}

namespace text_layout {
// DrawText's single-line measurement with tabs expanded.
SIZE MeasureRowByDrawText(HDC ADC, const wchar_t* AText, int ALength) {
  RECT r{};
  const int height =
      PlatformDrawText(ADC, AText, ALength, r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
  return SIZE{r.right - r.left, height};
}
}  // namespace text_layout

// Measures one row, with tabs expanded on request. Zero or negative lengths give an empty size
// without a system call.
void CalcTextExtents(HDC ADC, const wchar_t* AText, int ALength, SIZE& ASize, bool AExpandTabs) {
  ASize = SIZE{};
  if (ALength <= 0) return;
  if (!AExpandTabs) {
    PlatformGetTextExtentPoint(ADC, AText, ALength, ASize);
    return;
  }
  if (ALength > 4095) {
    ASize = MeasureRowByDrawText(ADC, AText, ALength);
    // If the long row comes back with no width at all, its first 4096 characters are measured
    // instead, so it does not pass for empty.
    if (ASize.cx == 0 && ALength >= 4097) ASize = MeasureRowByDrawText(ADC, AText, 4096);
    return;
  }
  const DWORD extent = PlatformGetTabbedTextExtent(ADC, AText, ALength);
  ASize.cx = LOWORD(extent);
  ASize.cy = HIWORD(extent);
  // The system's result is 16 bits wide. A row that can pass that is measured
  // again run by run, each tab stepping to the next stop as the system does;
  // the widest step bounds the row: a tab's whole stop, or the font's widest
  // character (wider than a "W" in many fonts).
  TEXTMETRICW metrics{};
  GetTextMetricsW(ADC, &metrics);
  SIZE w{};
  PlatformGetTextExtentPoint(ADC, L"W", 1, w);
  const int64_t tabStop = 8 * int64_t(std::max<LONG>(metrics.tmAveCharWidth, 1));
  const int64_t widestStep = std::max({int64_t(w.cx), int64_t(metrics.tmMaxCharWidth), tabStop});
  // The system's width can be trusted if even the widest steps stay within 16 bits: 4000
  // characters of at most 16 units make 64000 and return here, 5000 make 80000 and go on to the
  // loop. The height from the first call is kept either way.
  if (int64_t(ALength) * widestStep <= 0xFFFF) return;
  int64_t width = 0;
  // The loop runs one step past the text so that the run behind the last tab is added too.
  for (int from = 0, at = 0; at <= ALength; ++at) {
    if (at < ALength && AText[at] != L'\t') continue;
    SIZE run{};
    if (at > from) PlatformGetTextExtentPoint(ADC, AText + from, at - from, run);
    width += run.cx;
    // A tab moves to the next stop strictly after the current width. With stops every 56 units, a
    // width of 60 goes to 112, and so does one of exactly 56.
    if (at < ALength) width = (width / tabStop + 1) * tabStop;
    from = at + 1;
  }
  ASize.cx = int(std::min<int64_t>(width, INT_MAX));
}

void CalcTextExtentsEx(HDC ADC, const wchar_t* AText, int ALength, SIZE& ASize, void*, bool AExpandTabs) {
  CalcTextExtents(ADC, AText, ALength, ASize, AExpandTabs);
}

// Answers true for CJK ideographs, kana and Hangul by range, and for other characters when they
// take more than one byte in the given code page. Word breaking uses it to allow a break after
// such a character without a blank.
bool IsFullWidthCharacter(UINT ACodePage, wchar_t AChar) {
  if (AChar < 128) return false;
  if ((AChar >= 0x4E00 && AChar <= 0x9FFF) || (AChar >= 0x3040 && AChar <= 0x309F) ||
      (AChar >= 0x30A0 && AChar <= 0x30FF) || (AChar >= 0xAC00 && AChar <= 0xD7A3))
    return true;
  char buffer[8];
  return WideCharToMultiByte(ACodePage, 0, &AChar, 1, buffer, sizeof(buffer), nullptr, nullptr) > 1;
}

bool IsNoLineStartCharacter(wchar_t AChar) {
  static constexpr wchar_t kTable[] = {
      0x21,   0x25,   0x29,   0x2C,   0x2E,   0x3A,   0x3B,   0x3E,   0x3F,   0x5D,   0x7D,   0xA8,   0xB0,
      0xB7,   0x2C7,  0x2C9,  0x2013, 0x2014, 0x2015, 0x2016, 0x2018, 0x2019, 0x201D, 0x2022, 0x2025, 0x2026,
      0x2027, 0x2032, 0x2033, 0x2103, 0x2236, 0x2574, 0x3001, 0x3002, 0x3003, 0x3005, 0x3009, 0x300B, 0x300D,
      0x300F, 0x3011, 0x3015, 0x3017, 0x301E, 0x309B, 0x309C, 0xFE30, 0xFE31, 0xFE33, 0xFE34, 0xFE36, 0xFE38,
      0xFE3A, 0xFE3C, 0xFE3E, 0xFE40, 0xFE42, 0xFE44, 0xFE4F, 0xFE50, 0xFE51, 0xFE52, 0xFE54, 0xFE55, 0xFE56,
      0xFE57, 0xFE5A, 0xFE5C, 0xFE5E, 0xFF01, 0xFF02, 0xFF05, 0xFF07, 0xFF09, 0xFF0C, 0xFF0D, 0xFF0E, 0xFF1A,
      0xFF1B, 0xFF1E, 0xFF1F, 0xFF3D, 0xFF5C, 0xFF5D, 0xFF5E, 0xFF61, 0xFF63, 0xFF64, 0xFF9E, 0xFF9F};
  // The binary search depends on ascending order, so an entry added out of place stops the build
  // here.
  static_assert(std::is_sorted(std::begin(kTable), std::end(kTable)));
  return AChar >= 0xFFE0 || std::binary_search(std::begin(kTable), std::end(kTable), AChar);
}

// Answers the end of the next piece that wrapping keeps together: a single blank, one full-width
// character, or a run of others up to a blank, a line break or a full-width character. At a line
// break it answers AText itself, which GetNextRowStart then recognises as the end of the row.
const wchar_t* GetNextWordBreak(const wchar_t* AText, const wchar_t* ATextEnd) {
  const wchar_t* p = AText;
  if (p >= ATextEnd) return p;
  if (IsLayoutBlank(*p)) return p + 1;
  if (IsFullWidthCharacter(0, *p)) {
    ++p;
    // One character that must not start a line is bound to the full-width one before it, so both
    // move to the next row together.
    if (p < ATextEnd && IsNoLineStartCharacter(*p)) ++p;
    return p;
  }
  while (p < ATextEnd && !IsLayoutBlank(*p) && *p != kLayoutCR && *p != kLayoutLF && !IsFullWidthCharacter(0, *p)) ++p;
  return p;
}

// Cuts the text into rows and measures each. The answer is whether everything was taken in: for a
// single line, whether it is narrow enough; for several, whether the text was used up before the
// last allowed row. When only measuring or counting it is true. DrawTextInRect turns a false
// answer into a forced ellipsis.
bool SplitTextIntoRows(HDC ADC, const wchar_t* AText, int ALength, TcxCalcTextExtentsProc ACalcExtents,
                       void* AUserData, int AMaxLineCount, int& ACount, TcxTextRows& ARows,
                       const TcxTextParams& AParams, const RECT& R) {
  ACount = 0;
  ARows.Count = 0;
  if (!AText || ALength <= 0) return true;
  TTextRowFormat format = BuildRowFormat(AParams);
  const wchar_t* const end = AText + ALength;
  // A measured single line is one row of the whole text; line breaks are not looked for.
  if (AParams.CalcRect && AParams.SingleLine) {
    SetTextRowCount(ARows, 1);
    TcxTextRow& row = ARows.Row(0);
    row.Text = AText;
    row.TextLength = ALength;
    ACalcExtents(ADC, AText, ALength, row.TextExtents, AUserData, AParams.ExpandTabs);
    ACount = 1;
    return true;
  }
  const int maxWidth = ClampSize(std::int64_t(R.right) - R.left, INT_MIN, INT_MAX);
  const std::int64_t maxHeight = std::int64_t(R.bottom) - R.top;
  // The ellipsis mode of the last row applies only to clipped drawing, and not to stretched
  // alignments.
  const bool ellipsis = AParams.EndEllipsis && !AParams.NoClip && !AParams.CalcRect && !AParams.CalcRowCount &&
                        AParams.TextAlignX != taJustifyX && AParams.TextAlignX != taDistributeX;
  const wchar_t* p = AText;
  std::int64_t height = 0;
  bool last = false;
  while (p < end && !last) {
    ++ACount;
    SetTextRowCount(ARows, ACount);
    height += AParams.FullRowHeight;
    last = IsLastTextRow(AParams, ACount, height, maxHeight, AMaxLineCount);
    format.LastRowWithEllipsis = last && ellipsis;
    TcxTextRow& row = ARows.Row(ACount - 1);
    const wchar_t* next = GetNextRowStart(ADC, p, end, AUserData, ACalcExtents, row, format, maxWidth);
    // Measured after the cut, because GetNextRowStart may have taken blanks off the end of the
    // row.
    ACalcExtents(ADC, row.Text, row.TextLength, row.TextExtents, AUserData, AParams.ExpandTabs);
    // Offset of the row within the whole text, which is the count a selection is given in.
    row.StartOffset = int(p - AText);
    p = next;
    if (p >= end) last = true;
    if (AMaxLineCount >= 1 && ACount == AMaxLineCount) break;
  }
  if (AParams.CalcRect || AParams.CalcRowCount || ACount == 0) return true;
  if (AParams.SingleLine) return ARows.Row(ACount - 1).TextExtents.cx <= maxWidth;
  return p >= end;
}

namespace {

// Places the rows and answers the last one's top. Counts times row heights
// and the places they give are worked out in 64 bits, as they may reach far
// past an int; a row stores its place clamped into one.
std::int64_t PlaceTextRows(const RECT& R, TcxTextParams& AParams, int ACount, TcxTextRows& ARows) {
  const std::int64_t height = std::int64_t(R.bottom) - R.top, width = std::int64_t(R.right) - R.left;
  std::int64_t spread = 0;
  if (ACount > 1 && AParams.TextAlignY == taDistributeY) {
    // The first row sits at the top and the last one's bottom at the bottom, leaving height minus
    // one row to share among the gaps. For 4 rows of 16 in 102: 86 / 3 is 28 with 2 over, and the
    // tops are 0, 29, 58 and 86, so the last row ends at 102.
    const std::int64_t gap = height - AParams.RowHeight;
    if (double(AParams.RowHeight) < double(gap) / (ACount - 1)) {
      // Written back into the caller's parameters, since the output later takes the height of each
      // row's band from there.
      AParams.FullRowHeight = ClampSize(gap / (ACount - 1), INT_MIN, INT_MAX);
      spread = gap % (ACount - 1);
    }
  }
  const std::int64_t rowsHeight = std::int64_t(ACount) * AParams.FullRowHeight;
  std::int64_t y;
  switch (AParams.TextAlignY) {
    case taCenterY: y = R.top + (height - rowsHeight) / 2; break;
    // The leading below the last row is let out past the bottom edge so that its text touches the
    // edge. Three rows of 16 with a leading of 2 and a bottom of 100 start at 48; the last top is
    // 84 and its text ends at 100.
    case taBottom: y = R.bottom - rowsHeight + AParams.tmExternalLeading; break;
    default: y = R.top; break;
  }
  // Rows taller in sum than the rectangle would start above it when centred or bottom-aligned.
  // This pins them to the top, and they run out at the bottom instead.
  if (AParams.PreventTopExceed) y = std::max<std::int64_t>(y, R.top);
  std::int64_t lastTop = y;
  for (int i = 0; i < ACount; ++i) {
    TcxTextRow& row = ARows.Row(i);
    std::int64_t x;
    switch (AParams.TextAlignX) {
      case taCenterX: x = R.left + (width - row.TextExtents.cx) / 2; break;
      case taRight: x = std::int64_t(R.right) - row.TextExtents.cx; break;
      default: x = R.left; break;
    }
    if (AParams.PreventLeftExceed) x = std::max<std::int64_t>(x, R.left);
    row.TextOriginX = ClampSize(x, INT_MIN, INT_MAX);
    row.TextOriginY = ClampSize(y, INT_MIN, INT_MAX);
    lastTop = y;
    y += AParams.FullRowHeight;
    if (spread > 0) {
      ++y;
      --spread;
    }
  }
  return lastTop;
}

}  // namespace

void PositionTextRows(HDC, const RECT& R, TcxTextParams& AParams, int ACount, TcxTextRows& ARows) {
  if (ACount > 0) PlaceTextRows(R, AParams, ACount, ARows);
}

// Paints placed rows. A row with selected text is written twice: once clipped to the marked area
// in the selection's colours, then, with that area excluded, in the normal ones. Both passes write
// the full row from the same origin, so letters cut by the edge of the mark line up.
void OutputTextRowsHighlighted(HDC ADC, const RECT& R, const TcxTextParams& AParams, bool AForceEndEllipsis,
                               TColor ASelTextColor, TColor ASelBkColor, int ASelLength, int ASelStart, int ACount,
                               const TcxTextRows& ARows) {
  // With an opaque background the text output would paint over the highlight and whatever lies
  // beneath the text.
  const int oldBkMode = SetBkMode(ADC, TRANSPARENT);
  const bool useSelTextColor = ASelTextColor != clNone && ASelTextColor != clDefault;
  HBRUSH selBrush = ASelLength >= 1 && ASelBkColor != clNone && ASelBkColor != clDefault
                        ? CreateSolidBrush(ColorToRGB(ASelBkColor))
                        : nullptr;
  const bool metafile = IsMetafileTextDC(ADC);
  const bool highlight = ASelLength > 0 && !metafile;
  for (int i = 0; i < ACount; ++i) {
    // A copy, because the ellipsis step shortens the row while ARows stays as it was laid out.
    TcxTextRow row = ARows.Row(i);
    const bool lastRow = i == ACount - 1;
    RECT band{R.left, row.TextOriginY, R.right,
              ClampSize(std::int64_t(row.TextOriginY) + AParams.FullRowHeight, INT_MIN, INT_MAX)};
    if (row.TextLength <= 0) {
      if (lastRow && AForceEndEllipsis && AParams.EndEllipsis) OutputRowEndEllipsis(ADC, row, AParams, band);
      continue;
    }
    if (!metafile && !RectVisible(ADC, &band)) continue;
    if (AParams.PatternedText) {
      RECT bar{row.TextOriginX, band.top + AParams.OnePixel,
               std::min<LONG>(row.TextOriginX + row.TextExtents.cx, R.right), band.bottom - AParams.OnePixel};
      // The insets can use up a very low band; the bar is still kept one pixel high.
      if (bar.bottom - bar.top < AParams.OnePixel) bar.bottom = bar.top + AParams.OnePixel;
      // A brush made from a monochrome pattern paints in the context's text and background
      // colours, so the background colour is set for the fill and put back.
      const COLORREF oldBk = SetBkColor(ADC, ColorToRGB(clWindow));
      FillRect(ADC, &bar, TextFillPatternBrush(AParams.Bold));
      SetBkColor(ADC, oldBk);
      continue;
    }
    const bool withEllipsis = AParams.EndEllipsis && lastRow && (AForceEndEllipsis || row.TextExtents.cx > R.right - R.left);
    const bool justify = !withEllipsis && (AParams.TextAlignX == taJustifyX || AParams.TextAlignX == taDistributeX) &&
                         row.BreakCount > 0;
    // The room left over is spread across the row's blanks: a text width of 60 in 100 with 2
    // blanks widens each by 20. The setting stays on the context, which is why it is reset after
    // the row; otherwise later text would be stretched as well.
    if (justify) SetTextJustification(ADC, std::max<int>(0, (R.right - R.left) - row.TextExtents.cx), row.BreakCount);
    // Clipping and the highlight's exclusion last for this row only.
    HRGN savedClip = SaveRowClip(ADC);
    // The clip is narrowed only for a row that reaches outside the rectangle. The band itself is
    // trimmed with it, so the highlight's top and bottom stay inside too.
    if (!AParams.NoClip && (row.TextExtents.cx > R.right - R.left || band.top < R.top || band.bottom > R.bottom)) {
      band.top = std::max(band.top, R.top);
      band.bottom = std::min(band.bottom, R.bottom);
      IntersectClipRect(ADC, band.left, band.top, band.right, band.bottom);
    }
    if (withEllipsis) PrepareRowEndEllipsis(ADC, row, AParams, R);
    bool ellipsisWritten = false;
    if (highlight) {
      // Start and end of the selection within this row. For a row at offset 10 with 8 characters
      // and a selection of 20 from 12, s is 2 and e is 8. A row at offset 40 gets s 0 and a
      // negative e, so nothing is marked.
      const int s = std::max(row.StartOffset, ASelStart) - row.StartOffset;
      // The selection's end in 64 bits: a length to the end of all text may be INT_MAX.
      const std::int64_t selEnd = std::int64_t(ASelStart) + ASelLength;
      const int e = int(std::min<std::int64_t>(row.StartOffset + row.TextLength, selEnd) - row.StartOffset);
      if (s < e) {
        const int x1 = RowPrefixWidth(ADC, row.Text, s, AParams.ExpandTabs);
        const int x2 = RowPrefixWidth(ADC, row.Text, e, AParams.ExpandTabs);
        RECT mark{row.TextOriginX + x1, band.top, row.TextOriginX + x2, band.bottom};
        // In right-to-left rows the prefix widths count from the right end, so the mark is
        // mirrored within the row's width.
        if (IsMirroredHighlightText(row.Text, row.TextLength, AParams.CharSet))
          mark = RECT{row.TextOriginX + row.TextExtents.cx - x2, band.top, row.TextOriginX + row.TextExtents.cx - x1,
                      band.bottom};
        if (!IsRectEmpty(&mark)) {
          HRGN before = SaveRowClip(ADC);
          IntersectClipRect(ADC, mark.left, mark.top, mark.right, mark.bottom);
          if (selBrush) FillRect(ADC, &mark, selBrush);
          // CLR_INVALID records that the text colour was left alone, so it is not set back below.
          const COLORREF oldColor = useSelTextColor ? SetTextColor(ADC, ColorToRGB(ASelTextColor)) : CLR_INVALID;
          OutputTextRow(ADC, row, AParams);
          if (withEllipsis && e >= row.TextLength) {
            OutputRowEndEllipsis(ADC, row, AParams, band);
            ellipsisWritten = true;
          }
          if (oldColor != CLR_INVALID) SetTextColor(ADC, oldColor);
          RestoreRowClip(ADC, before);
          // Follows the restore, since restoring afterwards would bring the marked area back and
          // the normal pass would write over the selected text.
          ExcludeClipRect(ADC, mark.left, mark.top, mark.right, mark.bottom);
        }
      }
    }
    OutputTextRow(ADC, row, AParams);
    if (withEllipsis && !ellipsisWritten) OutputRowEndEllipsis(ADC, row, AParams, band);
    RestoreRowClip(ADC, savedClip);
    if (justify) SetTextJustification(ADC, 0, 0);
  }
  if (selBrush) DeleteObject(selBrush);
  SetBkMode(ADC, oldBkMode);
}

int GetWidestTextRowWidth(const TcxTextRows& ARows, int ACount) {
  int widest = 0;
  for (int i = 0; i < std::min(ARows.Count, ACount); ++i) widest = std::max<int>(widest, ARows.Row(i).TextExtents.cx);
  return widest;
}

// Draws the text, or with CXTO_CALCRECT sets R to the size it needs; R is not changed otherwise.
// The result is the row count if that was asked for, else the height from the top of the indented
// rectangle to the bottom of the last row. Empty text and a rectangle too small to lay out in give
// 0.
int DrawTextInRect(HDC ADC, const WideString& AText, RECT& R, UINT AFormat, int ASelStart, int ASelLength,
                   TFont* AFont, TColor ASelBkColor, TColor ASelTextColor, int AMaxLineCount, int ALeftIndent,
                   int ARightIndent, TColor ATextColor, double ALineSpacing) {
  if (AText.empty()) return 0;
  HGDIOBJ oldFont = GetCurrentObject(ADC, OBJ_FONT);
  const COLORREF oldColor = GetTextColor(ADC);
  if (AFont) {
    SelectObject(ADC, AFont->Handle());
    SetTextColor(ADC, ColorToRGB(AFont->Color()));
  }
  // An explicit colour wins over the font's own.
  if (ATextColor != clDefault) SetTextColor(ADC, ColorToRGB(ATextColor));
  // Puts font and colour back on each way out, including the early returns below.
  TFinally restore([ADC, oldFont, oldColor] {
    SelectObject(ADC, oldFont);
    SetTextColor(ADC, oldColor);
  });

  TcxTextParams params;
  FillTextParamsFromDC(ADC, AFormat, params, ALineSpacing);
  RECT textRect = ApplyTextIndents(R, params, ALeftIndent, ARightIndent);
  if (!CanLayoutText(params, textRect)) return 0;
  TcxTextRows rows;
  // The selection is checked against this text, so with HidePrefix its offsets count characters
  // after the prefixes were removed.
  rows.Text = params.HidePrefix ? RemoveAcceleratorPrefixes(AText, false) : AText;
  if (rows.Text.empty()) return 0;
  const int length = int(rows.Text.size());
  int count = 0;
  const bool fits = SplitTextIntoRows(ADC, rows.Text.c_str(), length, &CalcTextExtentsEx, nullptr, AMaxLineCount,
                                      count, rows, params, textRect);
  std::int64_t textHeight = 0;
  if (count > 0) {
    if (params.CalcRect) {
      if (AMaxLineCount >= 1 && AMaxLineCount < count) count = AMaxLineCount;
      // The rectangle shrinks to the widest row, and wrapped text is split again because its rows
      // have to agree with that width before they are placed.
      textRect.right = textRect.left + GetWidestTextRowWidth(rows, count);
      if (!params.SingleLine)
        SplitTextIntoRows(ADC, rows.Text.c_str(), length, &CalcTextExtentsEx, nullptr, AMaxLineCount, count, rows,
                          params, textRect);
      const std::int64_t lastTop = PlaceTextRows(textRect, params, count, rows);
      textRect.bottom = ClampSize(lastTop + params.RowHeight, INT_MIN, INT_MAX);
      R = RemoveTextIndents(textRect, params, ALeftIndent, ARightIndent);
      textHeight = lastTop + params.RowHeight - textRect.top;
    } else {
      // Measured from the rectangle's top, so centred text includes the space above it: one row of
      // 16 in a height of 100 starts 42 down and gives 58.
      textHeight = PlaceTextRows(textRect, params, count, rows) + params.RowHeight - textRect.top;
      // A selection that starts outside the text is dropped, and one running past its end is
      // shortened: INT_MAX from 4 in a text of 10 becomes 6.
      if (ASelStart < 0 || ASelStart > length - 1) ASelLength = 0;
      else ASelLength = std::min(ASelLength, length - ASelStart);
      OutputTextRowsHighlighted(ADC, textRect, params, !fits, ASelTextColor, ASelBkColor, ASelLength, ASelStart,
                                count, rows);
    }
  }
  if (params.CalcRowCount) return count;
  return textHeight != 0 ? ClampSize(textHeight, INT_MIN, INT_MAX) : count;
}

namespace text_layout {
std::string RowTextToAnsi(const wchar_t* AText, int ALength) {
  return WideToMultiByteText(WideString(AText, std::size_t(std::max(ALength, 0))), CP_ACP, -1);
}
}  // namespace text_layout

// Like the wrappers below, takes the wide call on NT systems and otherwise converts to the ANSI
// code page. The length passed on is then that of the converted string, as one wide character may
// become several bytes.
int PlatformDrawText(HDC ADC, const wchar_t* AText, int ALength, RECT& R, UINT AFormat) {
  if (RunsOnWinNT) return DrawTextW(ADC, AText, ALength, &R, AFormat);
  const std::string ansi = RowTextToAnsi(AText, ALength);
  return DrawTextA(ADC, ansi.c_str(), int(ansi.size()), &R, AFormat);
}

bool PlatformGetTextExtentPoint(HDC ADC, const wchar_t* AText, int ALength, SIZE& ASize) {
  if (RunsOnWinNT) return GetTextExtentPoint32W(ADC, AText, ALength, &ASize) != FALSE;
  const std::string ansi = RowTextToAnsi(AText, ALength);
  return GetTextExtentPoint32A(ADC, ansi.c_str(), int(ansi.size()), &ASize) != FALSE;
}

bool PlatformGetTextExtentExPoint(HDC ADC, const wchar_t* AText, int ALength, int AMaxExtent, int* AFit,
                                  SIZE& ASize) {
  if (RunsOnWinNT) return GetTextExtentExPointW(ADC, AText, ALength, AMaxExtent, AFit, nullptr, &ASize) != FALSE;
  const std::string ansi = RowTextToAnsi(AText, ALength);
  return GetTextExtentExPointA(ADC, ansi.c_str(), int(ansi.size()), AMaxExtent, AFit, nullptr, &ASize) != FALSE;
}

DWORD PlatformGetTabbedTextExtent(HDC ADC, const wchar_t* AText, int ALength) {
  if (RunsOnWinNT) return GetTabbedTextExtentW(ADC, AText, ALength, 0, nullptr);
  const std::string ansi = RowTextToAnsi(AText, ALength);
  return GetTabbedTextExtentA(ADC, ansi.c_str(), int(ansi.size()), 0, nullptr);
}

LONG PlatformTabbedTextOut(HDC ADC, int X, int Y, const wchar_t* AText, int ALength, int ATabOrigin) {
  // A longer row is cut to its first 4096 characters before either call.
  ALength = std::min(ALength, 4096);
  if (RunsOnWinNT) return TabbedTextOutW(ADC, X, Y, AText, ALength, 0, nullptr, ATabOrigin);
  const std::string ansi = RowTextToAnsi(AText, ALength);
  return TabbedTextOutA(ADC, X, Y, ansi.c_str(), int(ansi.size()), 0, nullptr, ATabOrigin);
}

bool PlatformTextOut(HDC ADC, int X, int Y, const wchar_t* AText, int ALength) {
  if (RunsOnWinNT) return TextOutW(ADC, X, Y, AText, ALength) != FALSE;
  const std::string ansi = RowTextToAnsi(AText, ALength);
  return TextOutA(ADC, X, Y, ansi.c_str(), int(ansi.size())) != FALSE;
}

bool PlatformExtTextOut(HDC ADC, int X, int Y, UINT AOptions, const RECT* ARect, const wchar_t* AText, int ALength) {
  if (RunsOnWinNT) return ExtTextOutW(ADC, X, Y, AOptions, ARect, AText, UINT(ALength), nullptr) != FALSE;
  const std::string ansi = RowTextToAnsi(AText, ALength);
  return ExtTextOutA(ADC, X, Y, AOptions, ARect, ansi.c_str(), UINT(ansi.size()), nullptr) != FALSE;
}

HBRUSH TextFillPatternBrush(bool ABold) { return ABold ? gBoldRowPattern : gNormalRowPattern; }

// Bitmap rows are padded to 16 bits, hence one WORD for each row of eight pixels.
void cxDrawTextUtilsUnitStart() {
  static const WORD kNormal[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  static const WORD kBold[8] = {};
  for (auto [bits, brush] : {std::pair{kNormal, &gNormalRowPattern}, std::pair{kBold, &gBoldRowPattern}}) {
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, bits);
    *brush = CreatePatternBrush(pattern);
    // The brush keeps its own copy of the pattern, so the bitmap is not needed any longer.
    DeleteObject(pattern);
  }
}

void cxDrawTextUtilsUnitStop() {
  for (HBRUSH* brush : {&gNormalRowPattern, &gBoldRowPattern}) {
    if (*brush) DeleteObject(*brush);
    *brush = nullptr;
  }
}

}  // namespace tvk
