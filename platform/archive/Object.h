#pragma once
// Objects that an archive can write and recreate: the common base, the run-time class record of each
// class and the process-wide list of those records by stored name.
//
// A serialisable class declares itself in its body and implements the record once in its .cpp file:
//
//     namespace s57 {
//     class CCell : public arch::CObject
//     {
//         ARCH_DECLARE_SERIAL(CCell)
//     public:
//         void Serialize(arch::CArchive& ar) override;
//     };
//     }
//     // CCell.cpp
//     ARCH_IMPLEMENT_SERIAL(s57::CCell, arch::CObject, 1)
//
// The stored name is the class name without its namespace ("CCell"), as archives have always named it.
// ARCH_DECLARE_DYNAMIC / ARCH_IMPLEMENT_DYNAMIC give a class a run-time class without dynamic creation
// (abstract bases); ARCH_DECLARE_DYNCREATE / ARCH_IMPLEMENT_DYNCREATE give creation without a schema.
//
// The record registers itself when the .cpp file that implements it is part of the program; with static
// libraries that is the case as soon as anything in that file is used (the class's constructor or
// Serialize), which every class that is stored is.

#include "win/Types.h"

#include <string_view>
#include <vector>

namespace arch
{
class CArchive;
class CObject;

class CRuntimeClass
{
public:
    using Factory = CObject* (*)();

    // Schema of a class that cannot be stored.
    static constexpr WORD NotSerializable = 0xFFFF;
    // Or-ed into a serial class's schema: its Serialize reads every stored schema (GetObjectSchema
    // tells which), so loading accepts any schema stored with the class.
    static constexpr UINT VersionableSchema = 0x80000000;

    // className may be qualified ("s57::CCell"); only the part after the last "::" is kept and stored.
    // It must stay valid for the life of the record (a literal). The record registers itself.
    CRuntimeClass(const char* className, UINT schema, Factory factory, const CRuntimeClass* baseClass);
    ~CRuntimeClass();
    CRuntimeClass(const CRuntimeClass&) = delete;
    CRuntimeClass& operator=(const CRuntimeClass&) = delete;

    // The stored name, without namespace.
    std::string_view GetClassName() const { return m_className; }
    WORD GetSchema() const { return m_schema; }
    bool IsVersionable() const { return m_versionable; }
    const CRuntimeClass* GetBaseClass() const { return m_baseClass; }

    // A new object of the class, or null when the class has no dynamic creation.
    CObject* CreateObject() const;
    bool IsDynamicCreatable() const { return m_factory != nullptr; }
    // True when an archive can write objects of the class and create them again.
    bool IsSerializable() const { return m_factory != nullptr && m_schema != NotSerializable; }

    // True for the class itself and for every class it derives from.
    bool IsDerivedFrom(const CRuntimeClass* baseClass) const;

    // Every registered class with the stored name, in the order of registration. Two classes of
    // different namespaces may share a stored name; an archive tells them apart by schema and by the
    // class the reader expects.
    static std::vector<const CRuntimeClass*> FromName(std::string_view className);

private:
    std::string_view m_className;
    WORD m_schema;
    bool m_versionable;
    Factory m_factory;
    const CRuntimeClass* m_baseClass;
};

// The base of every object that has a run-time class and can be written to an archive.
class CObject
{
public:
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    // Writes or reads the object's own data; the base has none.
    virtual void Serialize(CArchive& ar);

    // An archive read that created this object (or, for a root read through SerializeRoot, that this
    // object was filling) failed, and the archive is about to delete every object that read created.
    // A class whose destructor deletes or releases other objects it read from the archive forgets
    // those pointers here, without deleting or releasing them, since the archive deletes each of them.
    // Called on all of them before the first is deleted, so they are still alive; must not throw.
    virtual void OnLoadAbandoned() noexcept {}

    bool IsKindOf(const CRuntimeClass* runtimeClass) const;

    static const CRuntimeClass* GetThisClass();

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};
} // namespace arch

// The run-time class record of a class that declares one.
#define ARCH_RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define ARCH_DECLARE_DYNAMIC(class_name)                                                                     \
public:                                                                                                      \
    static const ::arch::CRuntimeClass* GetThisClass();                                                      \
    const ::arch::CRuntimeClass* GetRuntimeClass() const override;                                           \
                                                                                                             \
private:                                                                                                     \
    static const ::arch::CRuntimeClass s_archRuntimeClass;                                                   \
                                                                                                             \
public:

#define ARCH_DECLARE_DYNCREATE(class_name)                                                                   \
    ARCH_DECLARE_DYNAMIC(class_name)                                                                         \
    static ::arch::CObject* CreateObject();

#define ARCH_DECLARE_SERIAL(class_name) ARCH_DECLARE_DYNCREATE(class_name)

#define ARCH_IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, schema, factory)                           \
    const ::arch::CRuntimeClass class_name::s_archRuntimeClass(#class_name, schema, factory,                 \
                                                               base_class_name::GetThisClass());             \
    const ::arch::CRuntimeClass* class_name::GetThisClass()                                                  \
    {                                                                                                        \
        return &s_archRuntimeClass;                                                                          \
    }                                                                                                        \
    const ::arch::CRuntimeClass* class_name::GetRuntimeClass() const                                         \
    {                                                                                                        \
        return &s_archRuntimeClass;                                                                          \
    }

#define ARCH_IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                  \
    ARCH_IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, ::arch::CRuntimeClass::NotSerializable, nullptr)

#define ARCH_IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                \
    ::arch::CObject* class_name::CreateObject()                                                              \
    {                                                                                                        \
        return new class_name;                                                                               \
    }                                                                                                        \
    ARCH_IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, ::arch::CRuntimeClass::NotSerializable,        \
                                 &class_name::CreateObject)

// schema: the class's schema number (0 to 0xFFFE), stored with the class on its first object; with
// | arch::CRuntimeClass::VersionableSchema the class reads older schemas too.
#define ARCH_IMPLEMENT_SERIAL(class_name, base_class_name, schema)                                           \
    ::arch::CObject* class_name::CreateObject()                                                              \
    {                                                                                                        \
        return new class_name;                                                                               \
    }                                                                                                        \
    ARCH_IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, schema, &class_name::CreateObject)
