#pragma once
// The object model of the class library: objects that know their class name
// and class reference, message dispatch by message number, persistent objects,
// and components (owner, name, free notification, loading state), with the
// designs that fill a form or data module when it is made.
#include "Exception.h"
#include "Files.h"
#include "Messages.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tvk {

// ---- Brackets
//
// Whatever the toolkit opens (an update, a lock, a held context, a flag or a
// counter, a swapped handler) is closed on every path, an error's too.

// Hands the error being handled to the application's handler (Application.cpp):
// the closing step of a bracket whose work already failed.
void HandleBracketCloseError() noexcept;

// Runs Close after a failed work: its own error goes to the application's
// handler, so the work's error is the one that goes on.
template <class Close>
void CloseAfterError(Close& close) noexcept {
  try {
    close();
  } catch (...) {
    HandleBracketCloseError();
  }
}

// Runs Work, then Close however Work ends, and answers Work's result (a try
// with a finally block). When Work ends normally an error of Close reaches the
// caller; when Work fails, Close's own error goes to the application's handler
// and Work's goes on, as TFinally does.
template <class F, class Close>
decltype(auto) TryFinally(F&& work, Close&& close) {
  if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
    try {
      work();
    } catch (...) {
      CloseAfterError(close);
      throw;
    }
    close();
  } else {
    decltype(auto) result = [&]() -> decltype(auto) {
      try {
        return work();
      } catch (...) {
        CloseAfterError(close);
        throw;
      }
    }();
    close();
    return result;
  }
}

// Runs Work; when it raises, runs Cancel (whose own error goes to the
// application's handler) and lets Work's error go on: a press or an open
// pop-up that Work would have ended ends as its cancel ends it.
template <class F, class Cancel>
void CancelIfRaises(F&& work, Cancel&& cancel) {
  try {
    work();
  } catch (...) {
    CloseAfterError(cancel);
    throw;
  }
}

// Runs each step it is given, also after one raised; Raise hands the first
// error on once all have run (nothing when none raised). For closing steps
// that must each be tried.
class TFirstError {
public:
  template <class F>
  void Run(F&& step) {
    try {
      step();
    } catch (...) {
      if (!FError) FError = std::current_exception();
    }
  }
  void Raise() {
    if (FError) std::rethrow_exception(FError);
  }

private:
  std::exception_ptr FError;
};

// Runs Open, then Work inside a TryFinally that closes with Close: whatever
// Open opened is closed on every path.
template <class Open, class Close, class F>
decltype(auto) WithinBracket(Open&& open, Close&& close, F&& work) {
  open();
  return TryFinally(std::forward<F>(work), std::forward<Close>(close));
}

// Runs Work inside one BeginUpdate/EndUpdate of Target (a list, a collection,
// a control), closing the update however Work ends; without a target (null)
// Work runs alone.
template <class T, class F>
decltype(auto) WithinUpdate(T& target, F&& work) {
  return WithinBracket([&] { target.BeginUpdate(); }, [&] { target.EndUpdate(); }, std::forward<F>(work));
}
template <class T, class F>
decltype(auto) WithinUpdate(T* target, F&& work) {
  if (target) return WithinUpdate(*target, std::forward<F>(work));
  return work();
}

// A variable given a value for a scope and its own back at the end: a
// "loading" or "updating" flag, a handler swapped while a step runs.
template <class T>
class [[nodiscard]] TValueScope {
public:
  TValueScope(T& variable, T value) : FVariable(variable), FSaved(std::exchange(variable, std::move(value))) {}
  ~TValueScope() { FVariable = std::move(FSaved); }
  TValueScope(const TValueScope&) = delete;
  TValueScope& operator=(const TValueScope&) = delete;

private:
  T& FVariable;
  T FSaved;
};

// A counter raised for a scope (a lock count): one up now, one down at the end.
template <class T>
class [[nodiscard]] TCountScope {
public:
  explicit TCountScope(T& counter) : FCounter(counter) { ++FCounter; }
  ~TCountScope() { --FCounter; }
  TCountScope(const TCountScope&) = delete;
  TCountScope& operator=(const TCountScope&) = delete;

private:
  T& FCounter;
};

// ---- Classes and class references

// A class's name and its parent class: what the toolkit's class references
// answer (class name, inheritance) without C++ name mangling.
struct TClassInfo {
  const wchar_t* Name;
  const TClassInfo* Parent;  // null for TObject
  bool InheritsFrom(const TClassInfo* other) const;
};
using TClass = const TClassInfo*;

// Opens every class body of the library (in a public section): the class
// reference of Name, ClassType(), and `Inherited` for the parent class.
#define TVK_CLASS(Name, Parent)                                                        \
  using Inherited = Parent;                                                            \
  static const ::tvk::TClassInfo& StaticClassInfo() {                                  \
    static const ::tvk::TClassInfo info{L## #Name, &Parent::StaticClassInfo()};        \
    return info;                                                                       \
  }                                                                                    \
  ::tvk::TClass ClassType() const override { return &StaticClassInfo(); }

// One row of a class's message table: a message number and its handler.
template <class C>
struct TMessageRow {
  UINT Msg;
  void (C::*Handler)(TMessage& message);
};

class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static const TClassInfo& StaticClassInfo();
  virtual TClass ClassType() const { return &StaticClassInfo(); }
  WideString ClassName() const { return ClassType()->Name; }
  bool InheritsFrom(TClass c) const { return ClassType()->InheritsFrom(c); }
  template <class T>
  bool Is() const { return InheritsFrom(&T::StaticClassInfo()); }

  // Runs once the most derived constructor has finished (see CreateComponent).
  virtual void AfterConstruction() {}

  // The interface Iid of the object in Obj (not counted: the object's own
  // lifetime rules); false and null when it has none.
  virtual bool GetInterface(const GUID& iid, void** obj);

  // Hands Message to the handler of its number, looked for from the object's
  // own class outward; without one, to DefaultHandler.
  void Dispatch(TMessage& message);
  // What happens to a message no class handles: nothing here.
  virtual void DefaultHandler(TMessage& message);

protected:
  // The message table lookup; false when no level has a handler. Classes
  // with a table override it with TVK_MESSAGES / TVK_MESSAGE_MAP.
  virtual bool DispatchByNumber(TMessage& message);
};

// Whether Instance has the interface Iid; Intf (when given) gets it.
bool Supports(TObject* instance, const GUID& iid, void** intf = nullptr);
template <class I>
I* Supports(TObject* instance, const GUID& iid) {
  void* p = nullptr;
  return Supports(instance, iid, &p) ? static_cast<I*>(p) : nullptr;
}

// Declares a class's message table (in the class body).
#define TVK_MESSAGES() bool DispatchByNumber(::tvk::TMessage& message) override
// Defines it: rows {message number, &Class::Handler}; other numbers go to the parent's table.
#define TVK_MESSAGE_MAP(Class, ...)                                            \
  bool Class::DispatchByNumber(::tvk::TMessage& message) {                      \
    static constexpr ::tvk::TMessageRow<Class> kRows[] = {__VA_ARGS__};         \
    for (const auto& row : kRows)                                               \
      if (row.Msg == message.Msg) {                                             \
        (this->*row.Handler)(message);                                          \
        return true;                                                            \
      }                                                                         \
    return Inherited::DispatchByNumber(message);                                \
  }
// Inside a message handler: the parent classes' handling of the same message.
#define TVK_INHERITED(message)                              \
  do {                                                      \
    if (!Inherited::DispatchByNumber(message)) DefaultHandler(message); \
  } while (0)

// Makes T with Args, then runs its AfterConstruction (a form reads its design
// there); an error frees it again. With an owner among Args the owner frees
// it later; without, the caller owns it.
template <class T, class... A>
T* CreateComponent(A&&... args) {
  std::unique_ptr<T> obj(new T(std::forward<A>(args)...));
  obj->AfterConstruction();
  return obj.release();
}

// ---- Events

using TNotifyEvent = std::function<void(TObject* Sender)>;

// The one way the library calls a stored handler (a program's event handler,
// a hook, a callback it keeps): through a copy that lives until the call
// returns, so a handler that clears or replaces its own event (a one-shot
// timer) keeps its captures while it runs; what a handler remembers lives
// outside it (a mutable capture changes in the copy). An empty handler is not
// called; the answer is then its result type's default.
template <class R, class... P, class... A>
R CallHandler(const std::function<R(P...)>& handler, A&&... args) {
  if (!handler) return R();
  const std::function<R(P...)> running(handler);
  return running(std::forward<A>(args)...);
}

// ---- Errors of the class library

class EListError : public Exception { public: using Exception::Exception; };
class EStringListError : public Exception { public: using Exception::Exception; };
class EComponentError : public Exception { public: using Exception::Exception; };
class EInvalidOperation : public Exception { public: using Exception::Exception; };
class EResNotFound : public Exception { public: using Exception::Exception; };
class EOutOfResources : public Exception { public: using Exception::Exception; };
// An operation that a class leaves to its descendants was called on it.
class EAbstractError : public Exception { public: using Exception::Exception; };
// An object is not of the class an operation needs ("Invalid class typecast").
class EInvalidCast : public Exception { public: using Exception::Exception; };
[[noreturn]] void InvalidCastError();
[[noreturn]] void AbstractError();  // raises EAbstractError "Abstract Error"

// Raises EOutOfResources with the system's text for the last error.
[[noreturn]] void RaiseLastOSError(const wchar_t* what);

// ---- Persistent objects and components

class TFiler;

class TPersistent : public TObject {
public:
  TVK_CLASS(TPersistent, TObject)
  // Copies Source into this object; raises "Cannot assign a X to a Y" when it cannot.
  virtual void Assign(const TPersistent& source);
  // Declares the object's binary properties to a filer (Streams.h); none here.
  virtual void DefineProperties(TFiler& filer);
  // The object that owns this one (a component's owner); null here.
  virtual TPersistent* GetOwner() const { return nullptr; }

protected:
  virtual void AssignTo(TPersistent& dest) const;
};

// A persistent object that answers interfaces by GUID. It is not counted:
// its owner (or whoever made it) frees it, so AddRef and Release answer -1.
class TInterfacedPersistent : public TPersistent, public IUnknown {
public:
  TVK_CLASS(TInterfacedPersistent, TPersistent)
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(-1); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(-1); }

protected:
  // The interface Iid of this object into Object; false when it has none.
  // IUnknown is answered here; a descendant adds its own and asks its parent.
  virtual bool GetInterface(REFIID iid, void** object);
};

enum TComponentStateFlag : unsigned {
  csLoading = 1u << 0,     // its design is being read; Loaded() ends it
  csReading = 1u << 1,
  csWriting = 1u << 2,     // it is being written to a stream
  csDestroying = 1u << 3,  // it (or its owner) is being destroyed
  csDesigning = 1u << 4,   // it is edited in a designer, not running
  csUpdating = 1u << 6,
};
using TComponentState = unsigned;

enum class TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
public:
  TVK_CLASS(TComponent, TPersistent)
  // Owner (may be null) frees this component with itself.
  explicit TComponent(TComponent* owner);
  // Frees the owned components (last first), tells the components that asked
  // for free notification, and leaves the owner.
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  TPersistent* GetOwner() const override { return FOwner; }
  const WideString& Name() const { return FName; }
  // A valid identifier, unique among the owner's components (case-blind), or empty.
  void SetName(const WideString& name);
  int Tag = 0;

  int ComponentCount() const { return int(FComponents.size()); }
  TComponent* Components(int index) const;
  // The owned component named Name (case-blind), or null.
  TComponent* FindComponent(std::wstring_view name) const;
  // Position among the owner's components.
  int ComponentIndex() const;

  TComponentState ComponentState() const { return FComponentState; }
  bool Loading() const { return (FComponentState & csLoading) != 0; }
  bool IsDestroying() const { return (FComponentState & csDestroying) != 0; }

  // Component will hear (Notification opRemove) when this one goes, and the
  // other way round; either side going ends the link.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);
  // Tells every linked component, last linked first, that this one goes, and
  // ends the links: for a descendant that must be told while it is still whole.
  void RemoveFreeNotifications();
  // For a component that keeps several references through the one free
  // notification a pair has: lets Old go, ending the link only when neither
  // Held (the references the caller still keeps) nor a field this one's
  // HoldsReferenceTo answers for names Old. The field let go is changed first.
  void ReleaseFreeNotification(TComponent* old, std::initializer_list<const TObject*> held = {});

  void InsertComponent(TComponent* component);  // takes ownership
  void RemoveComponent(TComponent* component);  // gives ownership up (to nobody)

  // Marks this component and all it owns as being destroyed.
  void Destroying();

  // Ends the loading state of this component once its design is read.
  virtual void Loaded();

  // Form streaming of components that belong to another component than
  // their owner (a control's columns): the parent a reader hands them to,
  // and the children a component writes with itself.
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent* value) { (void)value; }
  virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    (void)proc;
    (void)root;
  }

protected:
  // Told of components inserted into or removed from this owner, and of
  // free-notification partners that go.
  virtual void Notification(TComponent* component, TOperation operation);
  // Whether a field of this one still names Component through the free
  // notification: a descendant that keeps such fields adds its own.
  virtual bool HoldsReferenceTo(const TComponent* component) const {
    (void)component;
    return false;
  }
  virtual void ChangeName(const WideString& name) { FName = name; }
  void SetComponentState(TComponentState flags, bool on);

private:
  friend void ReadDesign(TComponent& root);
  friend class TComponentWriting;
  void ValidateRename(const WideString& name) const;
  void RemoveNotification(TComponent* component);

  TComponent* FOwner = nullptr;
  WideString FName;
  TComponentState FComponentState = 0;
  std::vector<TComponent*> FComponents;      // owned
  std::vector<TComponent*> FFreeNotifies;    // not owned
};

// A component kept from one message to a later one without owning it (the
// control a drag borrowed a handler from, the pressed item, a pop-up's
// owner): it reads null from the moment the component is being freed, told
// by its free notification, so nothing is given back to one that is gone.
class TFreeNotifiedLink : public TComponent {
public:
  TFreeNotifiedLink() : TComponent(nullptr) {}
  ~TFreeNotifiedLink() override { Set(nullptr); }
  // Null once the component is being freed.
  TComponent* Get() const { return FTarget && !FTarget->IsDestroying() ? FTarget : nullptr; }
  void Set(TComponent* target);

protected:
  void Notification(TComponent* component, TOperation operation) override;

private:
  TComponent* FTarget = nullptr;
};

template <class T>
class TComponentRef {
public:
  TComponentRef() = default;
  TComponentRef(const TComponentRef&) = delete;
  TComponentRef& operator=(const TComponentRef&) = delete;
  T* Get() const { return FLink.Get() ? FValue : nullptr; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Set(T* value) {
    FValue = value;
    FLink.Set(value);
  }
  TComponentRef& operator=(T* value) {
    Set(value);
    return *this;
  }

private:
  T* FValue = nullptr;
  TFreeNotifiedLink FLink;
};

// Marks the instance, when it is a component, as being written to a stream
// for the scope (a nested write leaves the mark to the outer one).
class TComponentWriting {
public:
  explicit TComponentWriting(TPersistent& instance);
  ~TComponentWriting();
  TComponentWriting(const TComponentWriting&) = delete;
  TComponentWriting& operator=(const TComponentWriting&) = delete;

private:
  TComponent* FComponent = nullptr;
};

// A component class: its class reference and a maker that gives a new
// component an owner and runs its AfterConstruction (through CreateComponent).
struct TComponentClassRef {
  TClass Info;
  TComponent* (*Create)(TComponent* owner);
};
using TComponentClass = const TComponentClassRef*;
template <class T>
TComponentClass ComponentClassOf() {
  static const TComponentClassRef ref{&T::StaticClassInfo(),
                                      [](TComponent* owner) -> TComponent* { return CreateComponent<T>(owner); }};
  return &ref;
}

// ---- Designs: how a form or data module is filled when it is made

// Builds the design of Root: creates its components (owned by Root) and sets
// their properties and Root's. Each design is registered under its resource
// name, the class name in capitals (TARM_BASEINSTRUMENTFORM).
using TDesignBuilder = void (*)(TComponent& root);

// Registers Builder under Name; a second registration of a name replaces it.
void RegisterDesign(std::wstring_view resourceName, TDesignBuilder builder);
TDesignBuilder FindDesign(std::wstring_view resourceName);
// Reads Root's design (registered under its class name in capitals): Root and
// every component made while it runs are loading; afterwards Loaded() runs for
// each of them, Root last. Raises EResNotFound "Resource X not found" when
// there is no design.
void ReadDesign(TComponent& root);

// Registers a design at start-up: TVK_DESIGN(TMyForm, BuildMyForm).
#define TVK_DESIGN(Class, Builder)                                                                 \
  static const bool tvk_design_##Class = (::tvk::RegisterDesign(::tvk::UpperCaseText(L## #Class), \
                                                                Builder),                         \
                                          true)

}  // namespace tvk
