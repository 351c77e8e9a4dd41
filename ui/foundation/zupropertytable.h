#ifndef ZUPROPERTYTABLE_H
#define ZUPROPERTYTABLE_H

#include "zumap.h"
#include "zustring.h"
#include "zuvariant.h"

class ZuRttiObject;

// Reads and writes one named property of objects of one class.
class ZuPropertyAccessor
{
public:
    virtual ~ZuPropertyAccessor() = default;
    virtual void set(ZuRttiObject* object, const ZuVariant& value) const = 0;
    virtual ZuVariant get(ZuRttiObject* object) const = 0;
};

// A double property ("opacity"): the value is converted with ZuVariant::toDouble (a value that does not
// convert passes on as the conversion gives it). Owns its setter and getter functors.
class ZuRealPropertyAccessor : public ZuPropertyAccessor
{
public:
    struct Setter
    {
        virtual ~Setter() = default;
        virtual void call(ZuRttiObject* object, double value) const = 0;
    };
    struct Getter
    {
        virtual ~Getter() = default;
        virtual double call(ZuRttiObject* object) const = 0;
    };

    // Takes ownership of both functors.
    ZuRealPropertyAccessor(Setter* setter, Getter* getter) : m_setter(setter), m_getter(getter) {}
    ~ZuRealPropertyAccessor() override;
    ZuRealPropertyAccessor(const ZuRealPropertyAccessor&) = delete;
    ZuRealPropertyAccessor& operator=(const ZuRealPropertyAccessor&) = delete;

    // An accessor over a setter and getter member of class C.
    template <class C>
    static ZuRealPropertyAccessor* forMembers(void (C::*set)(double), double (C::*get)() const);

    void set(ZuRttiObject* object, const ZuVariant& value) const override
    {
        m_setter->call(object, value.toDouble());
    }
    ZuVariant get(ZuRttiObject* object) const override { return ZuVariant(m_getter->call(object)); }

private:
    Setter* m_setter;
    Getter* m_getter;
};

// An int32 property ("flash"): the value is converted with ZuVariant::toInt.
class ZuIntPropertyAccessor : public ZuPropertyAccessor
{
public:
    struct Setter
    {
        virtual ~Setter() = default;
        virtual void call(ZuRttiObject* object, int32_t value) const = 0;
    };
    struct Getter
    {
        virtual ~Getter() = default;
        virtual int32_t call(ZuRttiObject* object) const = 0;
    };

    ZuIntPropertyAccessor(Setter* setter, Getter* getter) : m_setter(setter), m_getter(getter) {}
    ~ZuIntPropertyAccessor() override;
    ZuIntPropertyAccessor(const ZuIntPropertyAccessor&) = delete;
    ZuIntPropertyAccessor& operator=(const ZuIntPropertyAccessor&) = delete;

    template <class C>
    static ZuIntPropertyAccessor* forMembers(void (C::*set)(int32_t), int32_t (C::*get)() const);

    void set(ZuRttiObject* object, const ZuVariant& value) const override
    {
        m_setter->call(object, value.toInt());
    }
    ZuVariant get(ZuRttiObject* object) const override
    {
        return ZuVariant(static_cast<int>(m_getter->call(object)));
    }

private:
    Setter* m_setter;
    Getter* m_getter;
};

// The named properties of one class: property name -> owned accessor. Behind setProperty, property and
// hasProperty, together with each object's own map of named values (for names the class does not declare).
// One per class, made on first use, destroyed at exit. GUI thread.
class ZuPropertyTable
{
public:
    ZuPropertyTable() = default;
    ~ZuPropertyTable();
    ZuPropertyTable(const ZuPropertyTable&) = delete;
    ZuPropertyTable& operator=(const ZuPropertyTable&) = delete;

    // Stores the accessor (owned) under name, replacing (and deleting) an earlier one. Returns true.
    bool registerProperty(const ZuString& name, ZuPropertyAccessor* accessor);
    bool contains(const ZuString& name) const { return m_accessors.contains(name); }
    // The name must be registered (callers test contains first).
    ZuVariant getValue(ZuRttiObject* object, const ZuString& name) const;
    void setValue(ZuRttiObject* object, const ZuString& name, const ZuVariant& value) const;

    // The routing of an object's dynamic properties: names of the class's table go to their accessors, any
    // other name to the object's own map. An unknown name reads as a null variant.
    static void setProperty(const ZuPropertyTable* table, ZuSharedMap<ZuString, ZuVariant>& own,
                            ZuRttiObject* object, const ZuString& name, const ZuVariant& value);
    static ZuVariant property(const ZuPropertyTable* table, const ZuSharedMap<ZuString, ZuVariant>& own,
                              ZuRttiObject* object, const ZuString& name);
    static bool hasProperty(const ZuPropertyTable* table, const ZuSharedMap<ZuString, ZuVariant>& own,
                            const ZuString& name);

private:
    ZuSharedMap<ZuString, ZuPropertyAccessor*> m_accessors;
};

template <class C>
ZuRealPropertyAccessor* ZuRealPropertyAccessor::forMembers(void (C::*set)(double), double (C::*get)() const)
{
    struct MemberSetter : Setter
    {
        void (C::*member)(double);
        void call(ZuRttiObject* object, double value) const override
        {
            (static_cast<C*>(object)->*member)(value);
        }
    };
    struct MemberGetter : Getter
    {
        double (C::*member)() const;
        double call(ZuRttiObject* object) const override { return (static_cast<C*>(object)->*member)(); }
    };
    MemberSetter* setter = new MemberSetter();
    setter->member = set;
    MemberGetter* getter = new MemberGetter();
    getter->member = get;
    return new ZuRealPropertyAccessor(setter, getter);
}

template <class C>
ZuIntPropertyAccessor* ZuIntPropertyAccessor::forMembers(void (C::*set)(int32_t), int32_t (C::*get)() const)
{
    struct MemberSetter : Setter
    {
        void (C::*member)(int32_t);
        void call(ZuRttiObject* object, int32_t value) const override
        {
            (static_cast<C*>(object)->*member)(value);
        }
    };
    struct MemberGetter : Getter
    {
        int32_t (C::*member)() const;
        int32_t call(ZuRttiObject* object) const override { return (static_cast<C*>(object)->*member)(); }
    };
    MemberSetter* setter = new MemberSetter();
    setter->member = set;
    MemberGetter* getter = new MemberGetter();
    getter->member = get;
    return new ZuIntPropertyAccessor(setter, getter);
}

#endif // ZUPROPERTYTABLE_H
