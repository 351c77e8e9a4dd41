#ifndef ZURTTI_H
#define ZURTTI_H

#include "zumap.h"
#include "zustring.h"

#include <cstddef>
#include <cstdint>
#include <new>

class ZuRttiObject;

// The class record of one framework class: name, parent record, four-character class id (first character in
// the most significant byte, as 'ITEM' is written) or an automatic number, create function and instance size.
// Class tests, safe casts, event routing and creation by record rest on these records instead of the
// compiler's type information.
//
// A record is made once, on the first request of its class (mostly by static initialisers before WinMain),
// and lives for the life of the process. Making a record registers it under its name and id unless its id is
// taken. Records and the automatic-id counter belong to the GUI thread (and static initialisation).
class ZuRttiClass
{
public:
    using CreateFunction = ZuRttiObject* (*)();

    // An id of 0 takes the next automatic id (1, 2, ... in the order records are made).
    ZuRttiClass(const char* name, int32_t id, CreateFunction create, const ZuRttiClass* parent, int32_t size);
    ZuRttiClass(const ZuRttiClass&) = delete;
    ZuRttiClass& operator=(const ZuRttiClass&) = delete;

    // A new default-constructed instance; null for an abstract class or when memory runs out.
    ZuRttiObject* newObject() const;
    // Whether this record or one of its parents is other (false for null).
    bool derivesFrom(const ZuRttiClass* other) const;
    // Memory for one instance from the pool, and its return.
    void* allocate() const;
    void deallocate(void* p) const;

    const ZuString& className() const { return m_name; }
    const ZuRttiClass* parentClass() const { return m_parent; }
    int32_t classId() const { return m_id; }
    CreateFunction createFunction() const { return m_create; }
    int32_t instanceSize() const { return m_size; }

private:
    ZuString m_name;
    const ZuRttiClass* m_parent;
    int32_t m_id;
    CreateFunction m_create;
    int32_t m_size;
};

// The process-wide map from class name and from class id to class record. The first registration wins: a name
// already present is never replaced, and a record whose id is taken is not registered at all. Does not own
// the records. Created on first use, destroyed at exit (instance() is null afterwards). GUI thread.
class ZuClassRegistry
{
public:
    static ZuClassRegistry* instance();

    bool containsName(const ZuString& name) const;
    bool containsId(int32_t id) const;
    const ZuRttiClass* findByName(const ZuString& name) const;
    // How many names are registered.
    int count() const { return m_names.size(); }
    // Adds name -> record and id -> record unless the name or the id is already there.
    void insert(const ZuRttiClass* record, const ZuString& name, int32_t id);

private:
    template <class T> friend class ZuSingleton;
    ZuClassRegistry() = default;
    ~ZuClassRegistry() = default;

    ZuSharedMap<ZuString, const ZuRttiClass*> m_names;
    ZuSharedMap<int32_t, const ZuRttiClass*> m_ids;
};

// Registration function shared by every class (ZU_IMPLEMENT_CLASS): registers the record under its name
// unless the name is taken. Returns true.
bool zuRegisterClass(const char* name, const ZuRttiClass* (*staticRttiClass)());

// Base of every framework object. Its first virtual operation returns the object's class record. Instances
// take their memory from the pool. Destroying an object makes every ZuGuardedPtr to it read null.
class ZuRttiObject
{
public:
    virtual const ZuRttiClass* rttiClass() const;
    virtual ~ZuRttiObject();

    static const ZuRttiClass* staticRttiClass();
    static ZuRttiObject* createFunction();
    static bool registerClass();

    // Whether the object's class is record or derives from it.
    bool isInstanceOf(const ZuRttiClass* record) const;
    // isInstanceOf the class registered under name; false when no class is.
    bool isInstanceOfNamed(const ZuString& name) const;
    // Deletes the object on the deferred-delete queue's next tick (once, however often it is asked).
    void deleteLater();

    static void* operator new(std::size_t size);
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* p) noexcept;
    static void operator delete(void*, void*) noexcept {}

protected:
    ZuRttiObject() = default;
    ZuRttiObject(const ZuRttiObject&) = default;
    ZuRttiObject& operator=(const ZuRttiObject&) = default;
};

// The object as a T when it is not null and an instance of T's class, else null (no record is touched for
// null).
template <class T> T* zuCast(ZuRttiObject* object)
{
    return object && object->isInstanceOf(T::staticRttiClass()) ? static_cast<T*>(object) : nullptr;
}
template <class T> const T* zuCast(const ZuRttiObject* object)
{
    return object && object->isInstanceOf(T::staticRttiClass()) ? static_cast<const T*>(object) : nullptr;
}
template <class T> bool zuIsKindOf(const ZuRttiObject* object)
{
    return object && object->isInstanceOf(T::staticRttiClass());
}

// In the class body of every framework class.
#define ZU_DECLARE_CLASS(Class)                                                                              \
public:                                                                                                      \
    static const ZuRttiClass* staticRttiClass();                                                             \
    const ZuRttiClass* rttiClass() const override;                                                           \
    static ZuRttiObject* createFunction();                                                                   \
    static bool registerClass();                                                                             \
                                                                                                             \
private:

#define ZU_IMPLEMENT_CLASS_COMMON(Class, Name, Parent, Id, Create)                                           \
    const ZuRttiClass* Class::staticRttiClass()                                                              \
    {                                                                                                        \
        static const ZuRttiClass* const s_record = new (std::nothrow)                                        \
            ZuRttiClass(Name, Id, Create, Parent::staticRttiClass(), static_cast<int32_t>(sizeof(Class)));   \
        return s_record;                                                                                     \
    }                                                                                                        \
    const ZuRttiClass* Class::rttiClass() const                                                              \
    {                                                                                                        \
        return staticRttiClass();                                                                            \
    }                                                                                                        \
    bool Class::registerClass()                                                                              \
    {                                                                                                        \
        return zuRegisterClass(Name, &Class::staticRttiClass);                                               \
    }

// In the class's source file. Id is a four-character constant ('TIMR') or 0 for an automatic id.
#define ZU_IMPLEMENT_CLASS(Class, Parent, Id) ZU_IMPLEMENT_NAMED_CLASS(Class, #Class, Parent, Id)

// A class known to the framework under a name other than its C++ name (two programs' windows that share one
// framework class name).
#define ZU_IMPLEMENT_NAMED_CLASS(Class, Name, Parent, Id)                                                    \
    ZU_IMPLEMENT_CLASS_COMMON(Class, Name, Parent, Id, &Class::createFunction)                               \
    ZuRttiObject* Class::createFunction()                                                                    \
    {                                                                                                        \
        const ZuRttiClass* record = staticRttiClass();                                                       \
        void* p = record ? record->allocate() : nullptr;                                                     \
        return p ? static_cast<ZuRttiObject*>(new (p) Class()) : nullptr;                                    \
    }

// A class that cannot be created from its record (its create function is null).
#define ZU_IMPLEMENT_ABSTRACT_CLASS(Class, Parent, Id)                                                       \
    ZU_IMPLEMENT_CLASS_COMMON(Class, #Class, Parent, Id, nullptr)                                                    \
    ZuRttiObject* Class::createFunction()                                                                    \
    {                                                                                                        \
        return nullptr;                                                                                      \
    }

#define ZU_CONCAT_INNER(a, b) a##b
#define ZU_CONCAT(a, b) ZU_CONCAT_INNER(a, b)

// Registers a class before WinMain (a file-level flag initialised by its registration function). Classes
// without it register when their record is first asked for.
#define ZU_REGISTER_CLASS(Class)                                                                             \
    [[maybe_unused]] static const bool ZU_CONCAT(s_zuRegistered_, __LINE__) = Class::registerClass();

#endif // ZURTTI_H
