// Dispatch overhead: a served Invoke answered two levels below the most
// derived one, against a bare IDispatch::Invoke doing the same conversions;
// the time to load the module (in a host that has its own modules loaded, as
// the host has) and create every driver, with what a driver's creation spends
// on the files it looks up and reads: the target-resident flash programs, the
// constraint files, the rest; and queries served by a loaded driver (a
// constant, a string, a status without a device) against a bare Invoke that
// answers the same value. The rest is the module's own share only while the
// creation makes no file call beside the look-ups and reads timed: the count
// of other file calls is checked (with "--counts" alone, nothing timed).
#include "ModuleCalls.h"
#include "ModuleImports.h"
#include "SimHostModules.h"
#include "ZUL.Types.h"
#include "support/CountsOnly.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cwctype>
#include <memory>
#include <string_view>

using namespace tvk;

namespace {

class TBottom : public TAbstractSupportService {
public:
  TVK_SERVED_LEVEL();
  HRESULT Add(int32_t a, int64_t b, int64_t& r) { r = a + b; return S_OK; }
};
class TMiddle : public TBottom {
public:
  TVK_SERVED_LEVEL();
  HRESULT Other(int32_t& r) { r = 1; return S_OK; }
};
class TTop : public TMiddle {
public:
  TVK_SERVED_LEVEL();
  HRESULT Other2(int32_t& r) { r = 2; return S_OK; }
};

constexpr TServedRow<TBottom> kBottom[] = {TVK_SERVED_ROW(TBottom, 20, Add)};
constexpr TServedRow<TMiddle> kMiddle[] = {TVK_SERVED_ROW(TMiddle, 21, Other), TVK_SERVED_ROW(TMiddle, 22, Other)};
constexpr TServedRow<TTop> kTop[] = {TVK_SERVED_ROW(TTop, 23, Other2), TVK_SERVED_ROW(TTop, 24, Other2)};

}  // namespace

TVK_SERVED_LEVEL_IMPL(TBottom, TAbstractSupportService, kBottom, L"Bottom")
TVK_SERVED_LEVEL_IMPL(TMiddle, TBottom, kMiddle, L"Middle")
TVK_SERVED_LEVEL_IMPL(TTop, TMiddle, kTop, L"Top")

namespace {

// The same work with a hand-written switch and no levels.
class TBare : public IDispatch {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* r, EXCEPINFO*, UINT*) override {
    if (id != 20) return E_NOTIMPL;
    try {
      TServedArgs args(p);
      int32_t a = ServedArgInt(args.Arg(1));
      int64_t b = ServedArgInt64(args.Arg(2));
      ServedResultInt64(r, a + b);
      return S_OK;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
};

// Answers every query with a copy of one value, as a hand-written Invoke
// would: a string is allocated afresh, anything else copied as it is.
class TBareAnswer : public TBare {
public:
  explicit TBareAnswer(const VARIANT& value) : FValue(value) {}
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* r, EXCEPINFO*, UINT*) override {
    if (!r) return E_POINTER;
    *r = FValue;
    if (FValue.vt == VT_BSTR && !(r->bstrVal = SysAllocStringLen(FValue.bstrVal, SysStringLen(FValue.bstrVal))))
      return E_OUTOFMEMORY;
    return S_OK;
  }

private:
  const VARIANT& FValue;
};

double Now() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  return double(c.QuadPart) / double(f.QuadPart);
}

// The object goes through a volatile, so neither call is devirtualised.
IDispatch* volatile gObject = nullptr;

__attribute__((noinline)) double TimeCalls(IDispatch* object, int n) {
  gObject = object;
  IDispatch* d = gObject;
  VARIANT args[2], result;
  VariantInit(&result);
  args[1].vt = VT_I4;  // argument 1
  args[1].lVal = 3;
  args[0].vt = VT_I8;  // argument 2
  args[0].llVal = 4;
  DISPPARAMS p{args, nullptr, 2, 0};
  double start = Now();
  for (int i = 0; i < n; ++i)
    if (d->Invoke(20, IID_NULL, 0, DISPATCH_METHOD, &p, &result, nullptr, nullptr) != S_OK || result.llVal != 7) return -1;
  return Now() - start;
}

// N queries of Id without arguments, as the host makes them, each answer
// cleared; negative when one fails.
__attribute__((noinline)) double TimeQueries(IDispatch* object, DISPID id, int n) {
  gObject = object;
  IDispatch* d = gObject;
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS p{nullptr, nullptr, 0, 0};
  const double start = Now();
  for (int i = 0; i < n; ++i) {
    if (d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &p, &result, nullptr, nullptr) != S_OK)
      return -1;
    VariantClear(&result);
  }
  return Now() - start;
}

// The best times of Served and of Bare, each timed by Time(object, n) for N
// calls in turn over Rounds rounds after a short warm-up: on a busy machine
// some round of each runs undisturbed. Negative when a call failed.
struct TBestTimes {
  double Served = 1e9, Bare = 1e9;
  bool Failed() const { return Served < 0 || Bare < 0; }
};
template <class F>
TBestTimes BestOfRounds(F&& time, IDispatch* served, IDispatch* bare, int n, int rounds) {
  time(served, 10000);
  time(bare, 10000);
  TBestTimes best;
  for (int round = 0; round < rounds; ++round) {
    const double s = time(served, n), b = time(bare, n);
    if (s < 0 || b < 0) return {-1, -1};
    best.Served = std::min(best.Served, s);
    best.Bare = std::min(best.Bare, b);
  }
  return best;
}

// The module's file look-ups (GetFileAttributesW) and reads (CreateFileW,
// ReadFile, CloseHandle), timed and sorted by the kind of file.
enum FileKind { kResidentProgram, kConstraintFile, kOtherFile, kFileKinds };

struct FileCost {
  long LookUps = 0, Reads = 0;
  long long Ticks = 0;
};

FileCost gFileCosts[kFileKinds];
// The files the module holds open, by handle; fixed, so that nothing here
// allocates (or throws) inside the module's calls. A file beyond them goes unbooked.
struct OpenFile {
  HANDLE Handle = nullptr;
  FileKind Kind = kOtherFile;
};
std::array<OpenFile, 16> gOpenFiles;
// The system functions, bound before the module's imports are routed here.
const HMODULE gKernel = GetModuleHandleW(L"kernel32.dll");
template <class F>
F System(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(gKernel, name)));
}
const auto gGetFileAttributes = System<DWORD(WINAPI*)(LPCWSTR)>("GetFileAttributesW");
const auto gCreateFile =
    System<HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE)>("CreateFileW");
const auto gReadFile = System<BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED)>("ReadFile");
const auto gCloseHandle = System<BOOL(WINAPI*)(HANDLE)>("CloseHandle");

long long Ticks() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

FileKind KindOf(LPCWSTR name) {
  const std::wstring_view path = name ? name : L"";
  const auto endsWith = [&](std::wstring_view tail) {
    if (path.size() < tail.size()) return false;
    for (std::size_t k = 0; k < tail.size(); ++k)
      if (std::towlower(path[path.size() - tail.size() + k]) != std::towlower(tail[k])) return false;
    return true;
  };
  return endsWith(L".hex") ? kResidentProgram : endsWith(L".constraint") ? kConstraintFile : kOtherFile;
}

// Each runs the system function and books its time to the file's kind;
// called by the module, so none of them can throw.
DWORD WINAPI TimedGetFileAttributes(LPCWSTR name) noexcept {
  const long long start = Ticks();
  const DWORD answer = gGetFileAttributes(name);
  FileCost& cost = gFileCosts[KindOf(name)];
  ++cost.LookUps;
  cost.Ticks += Ticks() - start;
  return answer;
}

HANDLE WINAPI TimedCreateFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD how,
                              DWORD flags, HANDLE pattern) noexcept {
  const long long start = Ticks();
  const HANDLE file = gCreateFile(name, access, share, security, how, flags, pattern);
  const FileKind kind = KindOf(name);
  if (file != INVALID_HANDLE_VALUE)
    if (OpenFile* free = std::find_if(gOpenFiles.begin(), gOpenFiles.end(), [](const OpenFile& f) { return !f.Handle; });
        free != gOpenFiles.end())
      *free = {file, kind};
  ++gFileCosts[kind].Reads;
  gFileCosts[kind].Ticks += Ticks() - start;
  return file;
}

OpenFile* FindOpen(HANDLE handle) {
  const auto open = std::find_if(gOpenFiles.begin(), gOpenFiles.end(), [&](const OpenFile& f) { return f.Handle == handle; });
  return open != gOpenFiles.end() ? &*open : nullptr;
}

BOOL WINAPI TimedReadFile(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD got, LPOVERLAPPED overlapped) noexcept {
  const long long start = Ticks();
  const BOOL answer = gReadFile(file, buffer, bytes, got, overlapped);
  const OpenFile* open = FindOpen(file);
  gFileCosts[open ? open->Kind : kOtherFile].Ticks += Ticks() - start;
  return answer;
}

BOOL WINAPI TimedCloseHandle(HANDLE handle) noexcept {
  const long long start = Ticks();
  const BOOL answer = gCloseHandle(handle);
  if (OpenFile* open = FindOpen(handle)) {  // a file, not another handle
    gFileCosts[open->Kind].Ticks += Ticks() - start;
    *open = {};
  }
  return answer;
}

// The module's other calls on files and their contents, counted: each is a
// cost of its files that the timers above leave in the rest.
long gOtherFileCalls = 0;

template <auto Function>
struct TOtherFileCall;
template <class R, class... A, R(WINAPI* Function)(A...)>
struct TOtherFileCall<Function> {
  static R WINAPI Call(A... a) noexcept {
    ++gOtherFileCalls;
    return Function(a...);
  }
};

struct TRoute {
  const char* Name;
  void* Replacement;
};

// The module's file calls routed through the timers and counters while this lives.
struct FileTimers {
  explicit FileTimers(HMODULE module) {
    for (FileCost& cost : gFileCosts) cost = {};
    gOtherFileCalls = 0;
    const TRoute timed[] = {{"GetFileAttributesW", reinterpret_cast<void*>(&TimedGetFileAttributes)},
                            {"CreateFileW", reinterpret_cast<void*>(&TimedCreateFile)},
                            {"ReadFile", reinterpret_cast<void*>(&TimedReadFile)},
                            {"CloseHandle", reinterpret_cast<void*>(&TimedCloseHandle)}};
    for (const TRoute& call : timed)
      Patches.push_back(std::make_unique<hostsim::ImportPatch>(module, "kernel32.dll", call.Name, call.Replacement));
    // Those the module does not import cannot be made.
    const TRoute counted[] = {
        {"GetFileSizeEx", reinterpret_cast<void*>(&TOtherFileCall<&GetFileSizeEx>::Call)},
        {"GetFileSize", reinterpret_cast<void*>(&TOtherFileCall<&GetFileSize>::Call)},
        {"SetFilePointerEx", reinterpret_cast<void*>(&TOtherFileCall<&SetFilePointerEx>::Call)},
        {"GetFileAttributesExW", reinterpret_cast<void*>(&TOtherFileCall<&GetFileAttributesExW>::Call)},
        {"FindFirstFileW", reinterpret_cast<void*>(&TOtherFileCall<&FindFirstFileW>::Call)},
        {"GetPrivateProfileStringW", reinterpret_cast<void*>(&TOtherFileCall<&GetPrivateProfileStringW>::Call)},
    };
    for (const TRoute& call : counted)
      Counters.push_back(std::make_unique<hostsim::ImportPatch>(module, "kernel32.dll", call.Name, call.Replacement));
  }
  bool Active() const {
    for (const auto& patch : Patches)
      if (!patch->Active()) return false;
    return true;
  }
  std::vector<std::unique_ptr<hostsim::ImportPatch>> Patches, Counters;
};

}  // namespace

int main(int argc, char** argv) {
  const bool countsOnly = bench::CountsOnly(argc, argv);
  // Goals: a served Invoke against a bare one doing the same conversions, and
  // a driver's creation with the files it reads and without them (ms).
  constexpr double kServedGoal = 1.2, kCreationGoal = 1.2, kRestGoal = 0.1;
  // Many short rounds, the best of each kept.
  constexpr int kCalls = 500'000, kRounds = 20;
  if (!countsOnly) {
    TTop* served = New<TTop>();
    served->AddRef();
    TBare bare;
    const TBestTimes calls = BestOfRounds(TimeCalls, served, &bare, kCalls, kRounds);
    served->Release();
    if (calls.Failed()) { std::printf("wrong answer\n"); return 1; }
    const double best_served = calls.Served, best_bare = calls.Bare;
    std::printf("served Invoke through 3 levels: %.1f ns/call\n", best_served / kCalls * 1e9);
    std::printf("bare IDispatch::Invoke:         %.1f ns/call\n", best_bare / kCalls * 1e9);
    std::printf("ratio served/bare:              %.2f (goal <= %.2f) %s\n", best_served / best_bare, kServedGoal,
                best_served / best_bare <= kServedGoal ? "ok" : "ABOVE THE GOAL");
  }

  hostsim::LoadHostModules();  // loaded with the host, before any module
  double t0 = Now();
  hostsim::LoadedModule module(TVK_MODULE_PATH);
  if (!module.Ready()) { std::printf("cannot load module\n"); return 1; }
  double t1 = Now();
  const int32_t kinds = module.DriverCount();
  int created = 0;
  double creation = 0;
  long long fileTicks[kFileKinds] = {};
  FileCost files[kFileKinds];
  {
    FileTimers timers(module.Handle());
    if (!timers.Active()) { std::printf("the module's file calls cannot be timed\n"); return 1; }
    const double t2 = Now();
    for (int32_t kind = 0; kind < kinds; ++kind) created += module.Driver(kind) != nullptr;
    creation = Now() - t2;
    for (int k = 0; k < kFileKinds; ++k) {
      files[k] = gFileCosts[k];
      fileTicks[k] = gFileCosts[k].Ticks;
    }
  }
  const long otherFileCalls = gOtherFileCalls;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  const double drivers = created ? created : 1;
  const auto perDriver = [&](double seconds) { return seconds * 1e3 / drivers; };
  const auto fileSeconds = [&](int kind) { return double(fileTicks[kind]) / double(frequency.QuadPart); };
  const char* names[kFileKinds] = {"target-resident programs", "constraint files", "other files"};
  if (!countsOnly) {
    std::printf("module load: %.2f ms; %d of %d drivers created in %.2f ms: %.3f ms per driver, of which\n",
                (t1 - t0) * 1e3, created, int(kinds), creation * 1e3, perDriver(creation));
    double rest = creation;
    for (int k = 0; k < kFileKinds; ++k) {
      rest -= fileSeconds(k);
      std::printf("  %-26s %.3f ms (%.2f look-ups and %.2f reads per driver)\n", names[k],
                  perDriver(fileSeconds(k)), double(files[k].LookUps) / drivers, double(files[k].Reads) / drivers);
    }
    std::printf("  %-26s %.3f ms (goal <= %.2f) %s\n", "the rest", perDriver(rest), kRestGoal,
                perDriver(rest) <= kRestGoal ? "ok" : "ABOVE THE GOAL");
    std::printf("a driver's creation: %.3f ms with the files it reads (goal <= %.2f) %s\n", perDriver(creation),
                kCreationGoal, perDriver(creation) <= kCreationGoal ? "ok" : "ABOVE THE GOAL");
  }
  std::printf("%d drivers created; other file calls per driver: %.2f (expected 0) %s\n", created,
              double(otherFileCalls) / drivers, otherFileCalls == 0 ? "ok" : "COUNT DIFFERS");
  if (created != kinds || otherFileCalls != 0) return 1;
  if (countsOnly) return 0;

  // Queries of a driver without a device, served by the loaded module, and the
  // same answers from a bare Invoke; the best of a few rounds, taken in turn.
  IDispatch* driver = kinds > 0 ? module.Driver(0) : nullptr;
  if (!driver) { std::printf("no driver to query\n"); return 1; }
  const struct {
    const char* Name;
    DISPID Id;
  } queries[] = {{"a constant (register count)", hostsim::served::Driver_GetProcessorRegisterCount},
                 {"a string (device name)", hostsim::served::Driver_GetDeviceName},
                 {"a status without a device", hostsim::served::Driver_ProcessorIsPaused}};
  constexpr int kQueries = 100'000;
  std::printf("queries of a driver without a device     %16s %16s %11s %7s\n", "loaded driver", "bare Invoke",
              "difference", "ratio");
  for (const auto& query : queries) {
    hostsim::ModuleAnswer answer = hostsim::CallModule(driver, query.Id);
    if (answer.Result != S_OK) { std::printf("%s: the driver failed (0x%08lx)\n", query.Name, answer.Result); return 1; }
    TBareAnswer same(*answer.Ptr());
    const TBestTimes times = BestOfRounds(
        [&](IDispatch* object, int n) { return TimeQueries(object, query.Id, n); }, driver, &same, kQueries, kRounds);
    if (times.Failed()) { std::printf("%s: a query failed\n", query.Name); return 1; }
    const double bestServed = times.Served, bestBare = times.Bare;
    std::printf("  %-28s %8.1f ns/call %8.1f ns/call %8.1f ns %7.2f\n", query.Name, bestServed / kQueries * 1e9,
                bestBare / kQueries * 1e9, (bestServed - bestBare) / kQueries * 1e9, bestServed / bestBare);
  }
  std::printf("(a query of the loaded driver; a bare Invoke that answers the same value and does nothing else; the "
              "driver's own work per call: its levels, rows and the operation itself)\n");
  return 0;
}
