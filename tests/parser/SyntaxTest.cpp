// The library's syntax set-ups: each language's numbers, strings, comments,
// keywords and the constructs that carry over from one text to the next
// through the parser state.
#include <gtest/gtest.h>

#include "ParserTest.h"
#include "dcsyntax.h"

using namespace tvk;
namespace parser_test {

namespace {

// Each value stands for one Init call in ApplySetUp. The switch there has no default, so a value
// added here without a case would leave the parser with no language set-up at all.
enum class Lang { Pascal, C, Cpp, Script, FormText, Basic };

void ApplySetUp(TCustomDCParser& p, Lang lang) {
  switch (lang) {
    case Lang::Pascal: p.InitPascalSyntax(); break;
    case Lang::C: p.InitCSyntax(); break;
    case Lang::Cpp: p.InitCppSyntax(); break;
    case Lang::Script: p.InitJScrSyntax(); break;
    case Lang::FormText: p.InitFormTextSyntax(); break;
    case Lang::Basic: p.InitVBSyntax(); break;
  }
}

// One expectation: a set-up, the texts given to a single parser in order, and what must come out.
// Tokens is one flat list over all the texts, so a boundary between two texts shows only through
// the tokens themselves.
struct Row {
  Lang Language;
  std::vector<std::wstring> Texts;  // read one after the other, the state carried over
  std::vector<Tok> Tokens;
  // The parser state after the last text: 0 when nothing is left open, otherwise the state in
  // which the next text would go on. An unclosed "(*" leaves 2, an unclosed asm block 4, and a C
  // directive ending in a backslash 10.
  int FinalState;
};

// These one-letter helpers pair a token kind with the token's raw spelling. Quotes, comment marks
// and doubled apostrophes stay in the text, so 'it''s' is expected exactly as written.
const Tok S(const wchar_t* t) { return {tokString, t}; }
const Tok C(const wchar_t* t) { return {tokComment, t}; }
const Tok I(const wchar_t* t) { return {tokIdentifier, t}; }
const Tok N(const wchar_t* t) { return {tokInteger, t}; }
const Tok F(const wchar_t* t) { return {tokFloat, t}; }
const Tok R(const wchar_t* t) { return {tokResWord, t}; }
const Tok Y(const wchar_t* t) { return {tokSymbol, t}; }
const Tok P(const wchar_t* t) { return {tokPreprocessor, t}; }
// The rows expect an empty tokAsm token right before the "end" that closes an asm block, hence the
// A(L"") entries. "asm xend @end end;" shows that only an "end" standing alone closes the block:
// "xend" and "@end" are ordinary runs.
const Tok A(const wchar_t* t) { return {tokAsm, t}; }

// The number rows pin where a number stops. In Pascal, "1.e5" gives 1, "." and e5 because no digit
// follows the point, while "1e" is already a float. In C only a lower-case "0x" with a hex digit
// after it starts a hex number: "0X1F" splits into 0 and X1F, and a bare "0x" into the symbol 0
// and x. Integer suffixes belong to the number, but "1.5f" leaves f as an identifier. A directive
// ending in a backslash claims the whole next text, leading blanks included, and "int" after it is
// a keyword again.
const Row kRows[] = {
    // Pascal
    {Lang::Pascal, {L"#13#10'abc'#0 #$1F"}, {S(L"#13#10'abc'#0"), S(L"#$1F")}, 0},
    {Lang::Pascal, {L"$1F 1.e5 1e 2.5"}, {N(L"$1F"), N(L"1"), Y(L"."), I(L"e5"), F(L"1e"), F(L"2.5")}, 0},
    {Lang::Pascal, {L"'it''s' 'open"}, {S(L"'it''s'"), S(L"'open")}, 0},
    {Lang::Pascal, {L"a // c", L"a / b"}, {I(L"a"), C(L"// c"), I(L"a"), Y(L"/"), I(L"b")}, 0},
    {Lang::Pascal, {L"(* open", L"still *) x (y)"}, {C(L"(* open"), C(L"still *)"), I(L"x"), Y(L"("), I(L"y"), Y(L")")}, 0},
    {Lang::Pascal, {L"(* open"}, {C(L"(* open")}, 2},
    {Lang::Pascal, {L"{ open", L"x } Begin"}, {C(L"{ open"), C(L"x }"), R(L"Begin")}, 0},
    {Lang::Pascal, {L"asm mov eax,1 end"}, {R(L"asm"), A(L"mov"), A(L"eax,1"), A(L""), R(L"end")}, 0},
    {Lang::Pascal, {L"asm xend @end end;"}, {R(L"asm"), A(L"xend"), A(L"@end"), A(L""), R(L"end"), Y(L";")}, 0},
    {Lang::Pascal,
     {L"ASM nop{c}nop (* d *) / // e", L"End"},
     {R(L"ASM"), A(L"nop"), C(L"{c}"), A(L"nop"), C(L"(* d *)"), A(L"/"), C(L"// e"), A(L""), R(L"End")},
     0},
    {Lang::Pascal, {L"asm { open", L"still } end"}, {R(L"asm"), C(L"{ open"), C(L"still }"), A(L""), R(L"end")}, 0},
    {Lang::Pascal, {L"asm (* open", L"still *) ( end"}, {R(L"asm"), C(L"(* open"), C(L"still *)"), A(L"("), A(L""), R(L"end")}, 0},
    {Lang::Pascal, {L"asm endx"}, {R(L"asm"), A(L"endx")}, 4},
    // C
    {Lang::C, {L"0x 0X1F"}, {Y(L"0"), I(L"x"), N(L"0"), I(L"X1F")}, 0},
    {Lang::C, {L"10ul 0x1Fu 7i64 5Lu 1.5f 08"}, {N(L"10ul"), N(L"0x1Fu"), N(L"7i64"), N(L"5Lu"), F(L"1.5"), I(L"f"), N(L"08")}, 0},
    {Lang::C, {L"#define A \\", L"  B", L"int"}, {P(L"#define A \\"), P(L"  B"), R(L"int")}, 0},
    {Lang::C, {L"#define A \\"}, {P(L"#define A \\")}, 10},
    {Lang::C, {L"#define A \\", L"\\", L"  B", L"int"}, {P(L"#define A \\"), P(L"\\"), P(L"  B"), R(L"int")}, 0},
    {Lang::C, {L"#include <x> // c", L"#if a/*b*/"}, {P(L"#include <x> "), C(L"// c"), P(L"#if a"), C(L"/*b*/")}, 0},
    {Lang::C, {L"\"a\\\"b\" '\\\\' \"open"}, {S(L"\"a\\\"b\""), S(L"'\\\\'"), S(L"\"open")}, 0},
    {Lang::C, {L"/* open", L"x */ y / z"}, {C(L"/* open"), C(L"x */"), I(L"y"), Y(L"/"), I(L"z")}, 0},
    {Lang::C, {L"struct bool"}, {R(L"struct"), I(L"bool")}, 0},
    // C++: the C set-up with the C++ table
    {Lang::Cpp, {L"class bool struct 10u"}, {R(L"class"), R(L"bool"), R(L"struct"), N(L"10u")}, 0},
    // Script
    {Lang::Script, {L"function f(0x1F, 12.5, 0x)"}, {R(L"function"), I(L"f"), Y(L"("), N(L"0x1F"), Y(L","), F(L"12.5"), Y(L","), Y(L"0"), I(L"x"), Y(L")")}, 0},
    // Form text
    {Lang::FormText, {L"object Form1: TForm1", L"Caption = 'a'#13 { c }"},
     {R(L"object"), I(L"Form1"), Y(L":"), I(L"TForm1"), I(L"Caption"), Y(L"="), S(L"'a'#13"), C(L"{ c }")}, 0},
    // Basic
    {Lang::Basic, {L"If x = &H1F Then", L"Rem all of this", L"y = &x ' note"},
     {R(L"If"), I(L"x"), Y(L"="), N(L"&H1F"), R(L"Then"), C(L"Rem all of this"), I(L"y"), Y(L"="), Y(L"&"), I(L"x"), C(L"' note")}, 0},
    {Lang::Basic, {L"rem lower \"case\"", L"s = \"a\"\"b\""}, {C(L"rem lower \"case\""), I(L"s"), Y(L"="), S(L"\"a\"\"b\"")}, 0},
};

TEST(SyntaxSetUps, TokensOfEachLanguage) {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    // A new parser for each row keeps the handlers and the open state of one row out of the next.
    TCustomDCParser p(nullptr);
    ApplySetUp(p, row.Language);
    std::vector<Tok> tokens;
    // The same parser reads all texts of the row and its state is not reset in between. That is
    // how "{ open" followed by "x } Begin" yields two comments and then the keyword.
    for (const std::wstring& text : row.Texts) {
      auto part = Scan(p, text);
      tokens.insert(tokens.end(), part.begin(), part.end());
    }
    EXPECT_EQ(row.Tokens, tokens) << "row " << i;
    EXPECT_EQ(row.FinalState, p.ParserState()) << "row " << i;
  }
}

// A character above 255 is dispatched by its low byte: one whose low byte is
// an apostrophe or "#" (U+0427, U+0423, U+0127) is no string, and stands as
// a symbol; one inside an asm block belongs to its run. Every text ends.
TEST(SyntaxSetUps, ACharacterAbove255IsReadOnceAndTheTextEnds) {
  // The low byte picks the handler: U+0423 and U+0123 go where "#" goes, U+0427 and U+0127 where
  // the apostrophe goes, and U+0141 where "A" goes. In the third row the real "#" between two such
  // characters is still a string of its own, with no digits after it.
  const Row rows[] = {
      {Lang::Pascal, {L"x := \u0423;"}, {I(L"x"), Y(L":"), Y(L"="), Y(L"\u0423"), Y(L";")}, 0},
      {Lang::Pascal, {L"x := \u0427;"}, {I(L"x"), Y(L":"), Y(L"="), Y(L"\u0427"), Y(L";")}, 0},
      {Lang::Pascal, {L"s := 'a'\u0127#\u0123"}, {I(L"s"), Y(L":"), Y(L"="), S(L"'a'"), Y(L"\u0127"), S(L"#"), Y(L"\u0123")}, 0},
      {Lang::Pascal, {L"x := \u0414;"}, {I(L"x"), Y(L":"), Y(L"="), Y(L";")}, 0},  // low byte 0x14: no handler
      {Lang::FormText, {L"Caption = \u0427"}, {I(L"Caption"), Y(L"="), Y(L"\u0427")}, 0},
      {Lang::Pascal, {L"asm mov \u0141x end"}, {R(L"asm"), A(L"mov"), A(L"\u0141x"), A(L""), R(L"end")}, 0},
      {Lang::Pascal, {L"asm \u0141 end"}, {R(L"asm"), A(L"\u0141"), A(L""), R(L"end")}, 0},
      // The C and Basic handlers of the apostrophe step over their first character.
      {Lang::C, {L"x = \u0427;"}, {I(L"x"), Y(L"="), S(L"\u0427;")}, 0},
      {Lang::Basic, {L"x = \u0427"}, {I(L"x"), Y(L"="), C(L"\u0427")}, 0},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    TCustomDCParser p(nullptr);
    ApplySetUp(p, row.Language);
    p.SetLinePtr(row.Texts[0].c_str());
    // The limit of 100 turns a handler that returns tokens without moving on into a failed
    // comparison instead of a very long run. Each row has a single text, so Texts[0] is all of it.
    EXPECT_EQ(row.Tokens, ReadAll(p, 100)) << "row " << i;
    // Asking once more shows that the text has really ended and that the end is reported again on
    // a repeated call.
    EXPECT_EQ(tokEOF, p.NextToken()) << "row " << i;
    EXPECT_EQ(row.FinalState, p.ParserState()) << "row " << i;
  }
}

// The text has four line breaks, and the two read while the block is open, after "asm" and after
// "mov", add nothing to LinePos. So "y", on the fifth line, is reported at position 2.
TEST(SyntaxSetUps, InsideAnAsmBlockLineBreaksAreNotCounted) {
  TCustomDCParser p(nullptr);
  p.InitPascalSyntax();
  std::wstring text = L"x\r\nasm\r\nmov\r\nend\r\ny";
  p.SetLinePtr(text.c_str());
  EXPECT_EQ((std::vector<Tok>{I(L"x"), R(L"asm"), A(L"mov"), A(L""), R(L"end"), I(L"y")}), ReadAll(p));
  EXPECT_EQ(2, p.LinePos());  // the breaks after "x" and after "end" only
}

// Pseudo-reserved words are recognised whatever their case. "begin" is a full keyword and "readx"
// merely starts like one, so both give false. One flag is stored per token, which keeps the flags
// in the order of the words.
TEST(SyntaxSetUps, PascalPseudoReservedWords) {
  TCustomDCParser p(nullptr);
  p.InitPascalSyntax();
  std::wstring text = L"index Read WRITE begin readx";
  p.SetLinePtr(text.c_str());
  std::vector<bool> pseudo;
  while (p.NextToken() != tokEOF) pseudo.push_back(p.IsTokenPseudoResWord());
  EXPECT_EQ((std::vector<bool>{true, true, true, false, false}), pseudo);
}

// A word's identifier is its index in the table, so adding or removing a word shifts the
// identifiers of all words after it. The size and one sample position together catch such a shift:
// Pascal must have 109 words with "xor" at 108.
TEST(SyntaxSetUps, KeywordTablesHoldTheirWordsAtTheirIdentifiers) {
  struct Table {
    TResWordTable Words;
    std::size_t Size;
    const wchar_t* Sample;
    int SampleID;
  };
  for (const Table& t : {Table{PascalResWords(), 109, L"xor", 108}, Table{FormTextResWords(), 5, L"item", 3},
                         Table{BasicResWords(), 56, L"Class", 55}, Table{ScriptResWords(), 58, L"with", 57},
                         Table{CResWords(), 31, L"while", 30}, Table{CppResWords(), 94, L"__int64", 49}}) {
    EXPECT_EQ(t.Size, t.Words.size());
    EXPECT_EQ(std::wstring(t.Sample), t.Words[std::size_t(t.SampleID)]);
  }
  // The Basic table's special word is "Rem" (its comment).
  TCustomDCParser p(nullptr);
  p.InitVBSyntax();
  // The upper-case spelling must find the table's "Rem", as Basic keywords ignore case. The lookup
  // comes first because ResWordID tells of the word last looked up, and ASSERT stops the test if
  // there was none.
  ASSERT_TRUE(p.LookupResWord(L"REM"));
  EXPECT_EQ(kBasicRemID, p.ResWordID());
}

// A set-up adds to the tables already there and does not clear them. In state 10 "x" is therefore
// still read as directive text after the Pascal set-up, though in state 0 it would be an
// identifier. A parser that changes language this way keeps such leftovers.
TEST(SyntaxSetUps, ASecondSetUpKeepsWhatItDoesNotOverwrite) {
  TCustomDCParser p(nullptr);
  p.InitCSyntax();
  p.InitPascalSyntax();  // state 10 of the C set-up stays
  std::wstring text = L"x";
  p.SetLinePtr(text.c_str());
  p.SetParserState(10);
  EXPECT_EQ(tokPreprocessor, p.NextToken());
}

}  // namespace

}  // namespace parser_test
