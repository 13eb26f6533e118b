/*
 * Checks how a CArchive stores and loads polymorphic objects: how classes and objects are
 * numbered, how links between shared objects survive, and who owns what when a load fails. Small
 * CObject classes each bring one trait, such as an intrusive count, a Serialize that throws or a
 * name used by three classes. A typical test stores objects through Store, compares the bytes with
 * hand-written hex, then loads them and inspects the result. The counted classes raise g_live in
 * their constructors and lower it in their destructors, so a leak or a double delete shows up as a
 * wrong count.
 */
#include "archive/Archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using arch::CArchive;
using arch::CObject;
using win::CArchiveException;

namespace archtest
{
// Objects of the test classes alive; a load that fails must bring it back to where it was.
int g_live = 0;

class CItem : public CObject
{
    ARCH_DECLARE_SERIAL(CItem)
public:
    CItem() { ++g_live; }
    explicit CItem(std::int32_t v) : value(v) { ++g_live; }
    // A copy made by the implicit constructor would not raise g_live, yet its destructor would
    // lower it.
    CItem(const CItem&) = delete;
    ~CItem() override { --g_live; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << value;
        else
        {
            // Asked twice on purpose: the first call hands over the stored schema and uses it up,
            // so the second one must give UINT(-1).
            schema = ar.GetObjectSchema();
            schemaAgain = ar.GetObjectSchema();
            ar >> value;
        }
    }
    std::int32_t value = 0;
    UINT schema = 0;
    UINT schemaAgain = 0;
};
ARCH_IMPLEMENT_SERIAL(CItem, arch::CObject, 1)

class CSpecialItem : public CItem
{
    ARCH_DECLARE_SERIAL(CSpecialItem)
};
// Schema 3 differs from the base's 1, so a test can tell whose schema reached the Serialize that
// this class inherits.
ARCH_IMPLEMENT_SERIAL(CSpecialItem, CItem, 3)

class COther : public CObject
{
    ARCH_DECLARE_SERIAL(COther)
public:
    COther() { ++g_live; }
    ~COther() override { --g_live; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << tag;
        else
            ar >> tag;
    }
    BYTE tag = 0;
};
ARCH_IMPLEMENT_SERIAL(COther, arch::CObject, 1)

// Reads every schema up to its own.
class CVersioned : public CItem
{
    ARCH_DECLARE_SERIAL(CVersioned)
};
// The flag makes the class accept archives of an older schema; a plain class such as CItem refuses
// any schema but its own.
ARCH_IMPLEMENT_SERIAL(CVersioned, CItem, 4 | arch::CRuntimeClass::VersionableSchema)

// Links to another object it does not own.
class CLink : public CObject
{
    ARCH_DECLARE_SERIAL(CLink)
public:
    void Serialize(CArchive& ar) override
    {
        // Storing next may write the whole linked object inside this one. That ends even for a
        // cycle, because an object gets its number before its data is written.
        if (ar.IsStoring())
            ar << value << next;
        else
            ar >> value >> next;
    }
    std::int32_t value = 0;
    CLink* next = nullptr;
};
ARCH_IMPLEMENT_SERIAL(CLink, arch::CObject, 1)

// Shared through an intrusive count that its archive form restores, as chart features are.
class CShared : public CObject
{
    ARCH_DECLARE_SERIAL(CShared)
public:
    CShared() { ++g_live; }
    ~CShared() override
    {
        // A null child is possible, since the archive can hold a null link in the list.
        for (CShared* child : children)
            if (child)
                child->Release();
        --g_live;
    }
    void AddRef() { ++refs; }
    void Release()
    {
        // New objects start at 0 references, so a Release without an earlier AddRef gives -1 and
        // still deletes.
        if (--refs <= 0)
            delete this;
    }
    void Adopt(CShared* child)
    {
        // The reference belongs to the children list and is given back by the destructor.
        child->AddRef();
        children.push_back(child);
    }
    // After a failed load the archive discards the objects it created, children included. Emptying
    // the list first keeps the destructor from releasing children that are discarded on their own.
    void OnLoadAbandoned() noexcept override { children.clear(); }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
        {
            // The count of references travels with the object, and the size is narrowed to 32 bits
            // so that its width in the archive is fixed.
            ar << refs << label << static_cast<std::int32_t>(children.size());
            for (CShared* child : children)
                ar << child;
        }
        else
        {
            std::int32_t count = 0;
            // The fields must be read in the order in which the storing branch writes them, as the
            // archive holds no field names.
            ar >> refs >> label >> count;
            for (std::int32_t i = 0; i < count; ++i)
            {
                CShared* child = nullptr;
                ar >> child;
                // No AddRef here: the refs value read from the archive already includes this link.
                // A child stored with 2 references and linked from two parents would otherwise end
                // at 4 and never be freed.
                children.push_back(child);
            }
        }
    }
    std::int32_t refs = 0;
    QString label;
    std::vector<CShared*> children;
};
ARCH_IMPLEMENT_SERIAL(CShared, arch::CObject, 1)

// Holds one reference on each root, as a cell's feature lists do; read as a root by its owner.
class CGraph : public CObject
{
public:
    ~CGraph() override
    {
        // Gives back the one reference held on each root; a root whose count falls to 0 deletes
        // itself and releases its children in turn.
        for (CShared* root : roots)
            root->Release();
    }
    // The caller still owns the graph after a failed load and will destroy it. With the list
    // emptied, the destructor does not touch roots that the archive has already discarded.
    void OnLoadAbandoned() noexcept override { roots.clear(); }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
        {
            ar << static_cast<std::int32_t>(roots.size());
            for (CShared* root : roots)
                ar << root;
        }
        else
        {
            std::int32_t count = 0;
            ar >> count;
            for (std::int32_t i = 0; i < count; ++i)
            {
                CShared* root = nullptr;
                ar >> root;
                // As with children, the loaded count already covers the graph's reference, so none
                // is added.
                roots.push_back(root);
            }
        }
    }
    std::vector<CShared*> roots;
};

// Its data is refused after it has read a child.
class CFailing : public CObject
{
    ARCH_DECLARE_SERIAL(CFailing)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
        {
            ar << child;
            return;
        }
        // The child is complete by the time of the throw, so the archive has to discard both a
        // finished object and the one still being read.
        ar >> child;
        throw std::runtime_error("damaged");
    }
    CShared* child = nullptr;
};
ARCH_IMPLEMENT_SERIAL(CFailing, arch::CObject, 1)

// Creatable but not storable.
class CDynOnly : public CObject
{
    ARCH_DECLARE_DYNCREATE(CDynOnly)
};
// This macro pair registers a class that can be created by name but has no schema to store it
// under, which the archive must refuse in both directions.
ARCH_IMPLEMENT_DYNCREATE(CDynOnly, arch::CObject)
} // namespace archtest

// Three classes stored under one name, as a program's class may extend a library class of the same
// name under a schema of its own.
namespace lib
{
class CTwin : public CObject
{
    ARCH_DECLARE_SERIAL(CTwin)
};
ARCH_IMPLEMENT_SERIAL(CTwin, arch::CObject, 1)
} // namespace lib
namespace app
{
class CTwin : public lib::CTwin
{
    ARCH_DECLARE_SERIAL(CTwin)
};
// Schema 0 sets this class apart from its base, which has the same name and schema 1.
ARCH_IMPLEMENT_SERIAL(CTwin, lib::CTwin, 0)
} // namespace app
namespace other
{
class CTwinBase : public CObject
{
    ARCH_DECLARE_DYNAMIC(CTwinBase)
};
// Registered for type checks only; it cannot be created, but it can be the expected class of a
// read.
ARCH_IMPLEMENT_DYNAMIC(CTwinBase, arch::CObject)
class CTwin : public CTwinBase
{
    ARCH_DECLARE_SERIAL(CTwin)
};
// Same name and schema as lib::CTwin but with an unrelated base, so only the expected class can
// decide between the two.
ARCH_IMPLEMENT_SERIAL(other::CTwin, other::CTwinBase, 1)
} // namespace other

namespace
{
using archtest::CFailing;
using archtest::CGraph;
using archtest::CItem;
using archtest::CLink;
using archtest::COther;
using archtest::CShared;
using archtest::g_live;

// Drops the spaces that group the expected bytes into fields, so that the tests can be read field
// by field.
QByteArray Hex(const std::string& hex)
{
    std::string compact;
    for (char c : hex)
        if (c != ' ')
            compact += c;
    return QByteArray::fromHex(QByteArray::fromStdString(compact));
}

std::string HexOf(const QByteArray& bytes)
{
    return bytes.toHex().toStdString();
}

std::string AsciiHex(const char* text)
{
    return QByteArray(text).toHex().toStdString();
}

// Runs write on a storing archive and returns what it produced. The archive is closed before the
// return because the result is taken before ar's destructor runs, and bytes still in its buffer
// would be missing.
QByteArray Store(const std::function<void(CArchive&)>& write)
{
    QByteArray bytes;
    CArchive ar(bytes, CArchive::store);
    write(ar);
    ar.Close();
    return bytes;
}

// The record that introduces a class, in little-endian words: the tag 0xFFFF, the schema 1, the
// name length 5 and the name without a terminator.
const std::string ItemClass = "ffff 0100 0500 " + AsciiHex("CItem");
const std::string OtherClass = "ffff 0100 0600 " + AsciiHex("COther");

TEST(ArchiveObjects, NullNewClassRepeatedClassAndBackReference)
{
    CItem a(5), b(6);
    // Four cases in one stream: a null is 0000, a new class brings its full record, a known class
    // is its number with the top bit set (0x8001), and a known object is its bare number (0x0002).
    const QByteArray stored =
        Store([&](CArchive& ar) { ar << static_cast<CObject*>(nullptr) << &a << &b << &a; });
    // Numbers: the class 1, a 2, b 3.
    EXPECT_EQ(HexOf(stored), HexOf(Hex("0000 " + ItemClass + " 05000000  0180 06000000  0200")));

    const int live = g_live;
    QByteArray bytes = stored;
    CArchive ar(bytes, CArchive::load);
    // Outside the reading of an object there is no schema to hand out.
    EXPECT_EQ(ar.GetObjectSchema(), UINT(-1));
    // Starts non-null, so that a read which leaves the pointer alone is noticed.
    CObject* null = &a;
    CItem* first = nullptr;
    CItem* second = nullptr;
    CItem* again = nullptr;
    ar >> null >> first >> second >> again;
    ar.Close();
    EXPECT_EQ(null, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->value, 5);
    EXPECT_EQ(second->value, 6);
    EXPECT_EQ(again, first);
    // The stored class schema is there once for the object's own Serialize.
    EXPECT_EQ(first->schema, 1u);
    EXPECT_EQ(first->schemaAgain, UINT(-1));
    EXPECT_EQ(second->schema, 1u);
    // Four reads create only two objects; the null and the back reference create none. That is
    // also why again is not deleted below.
    EXPECT_EQ(g_live, live + 2);
    delete first;
    delete second;
}

TEST(ArchiveObjects, ClassesAndObjectsShareOneNumbering)
{
    CItem a(1), b(2);
    COther o1, o2;
    o1.tag = 0xA1;
    o2.tag = 0xA2;
    // The class references show the shared numbering: COther is 3, not 2, because object a took a
    // number between the two classes, so o2 starts with 0x8003.
    const QByteArray stored = Store([&](CArchive& ar) { ar << &a << &o1 << &b << &o2; });
    // CItem 1, a 2, COther 3, o1 4, b 5, o2 6.
    EXPECT_EQ(HexOf(stored),
              HexOf(Hex(ItemClass + " 01000000 " + OtherClass + " a1  0180 02000000  0380 a2")));
}

TEST(ArchiveObjects, NumbersFromOx7FFFOnTakeTheLongForm)
{
    std::vector<std::unique_ptr<CItem>> items;
    // 0x7FFF objects after one class take the numbers 2 to 0x8000, which carries the numbering
    // across the limit of the short form.
    for (int i = 0; i < 0x7FFF; ++i)
        items.push_back(std::make_unique<CItem>(i));
    COther o1, o2;
    const QByteArray stored = Store(
        [&](CArchive& ar)
        {
            for (const auto& item : items)
                ar << item.get();
            // The class is 1 and items[k] is k + 2.
            ar << items[0x7FFC].get() << items[0x7FFD].get() << items[0x7FFE].get();
            ar << &o1 << &o2; // COther is 0x8001, o1 0x8002
        });
    // Number 0x7FFE still fits in a word. From 0x7FFF on, the word 0x7FFF announces a 32-bit
    // number: 0x7FFF and 0x8000 for the next two items. The class reference for o2 is 0x80008001,
    // where the top bit of the long form marks a class. A new class keeps its short tag 0xFFFF
    // whatever its number is.
    const QByteArray tail = Hex("fe7f  ff7f ff7f0000  ff7f 00800000 " + OtherClass + " 00  ff7f 01800080 00");
    EXPECT_EQ(HexOf(stored.right(tail.size())), HexOf(tail));

    const int live = g_live;
    {
        QByteArray bytes = stored;
        CArchive ar(bytes, CArchive::load);
        std::vector<CItem*> loaded(0x7FFF);
        for (CItem*& item : loaded)
            ar >> item;
        CItem* r1 = nullptr;
        CItem* r2 = nullptr;
        CItem* r3 = nullptr;
        COther* other1 = nullptr;
        COther* other2 = nullptr;
        ar >> r1 >> r2 >> r3 >> other1 >> other2;
        EXPECT_EQ(loaded[0x7FFE]->value, 0x7FFE);
        EXPECT_EQ(r1, loaded[0x7FFC]);
        EXPECT_EQ(r2, loaded[0x7FFD]);
        EXPECT_EQ(r3, loaded[0x7FFE]);
        ASSERT_NE(other2, nullptr);
        EXPECT_NE(other1, other2);
        ar.Close();
        // r1, r2 and r3 point into this list, so only the list and the two COther objects are
        // deleted.
        for (CItem* item : loaded)
            delete item;
        delete other1;
        delete other2;
    }
    EXPECT_EQ(g_live, live);
}

// Builds two roots that share a child: a and b both hold c, and c holds d. The stored counts are 1
// for a, b and d and 2 for c. The local graph frees all four when the function returns, after the
// bytes have been made.
QByteArray StoreGraph()
{
    CShared* a = new CShared;
    CShared* b = new CShared;
    CShared* c = new CShared;
    CShared* d = new CShared;
    a->label = u"a"_s;
    b->label = u"b"_s;
    c->label = u"c"_s;
    d->label = u"d"_s;
    a->AddRef();
    b->AddRef();
    a->Adopt(c);
    b->Adopt(c);
    c->Adopt(d);
    CGraph graph;
    // The graph takes over the two references added above, so no further AddRef is needed.
    graph.roots = {a, b};
    return Store([&](CArchive& ar) { ar.SerializeRoot(graph); });
}

// Loads a graph and hands it to the caller. If the read throws, the unique_ptr destroys the
// half-filled graph while the exception unwinds, which relies on OnLoadAbandoned having emptied
// its list.
std::unique_ptr<CGraph> LoadGraph(QByteArray bytes)
{
    auto graph = std::make_unique<CGraph>();
    CArchive ar(bytes, CArchive::load);
    ar.SerializeRoot(*graph);
    ar.Close();
    return graph;
}

TEST(ArchiveObjects, SharedObjectsStaySharedAndKeepTheirCounts)
{
    const int live = g_live;
    const QByteArray bytes = StoreGraph();
    ASSERT_EQ(g_live, live);

    std::unique_ptr<CGraph> graph = LoadGraph(bytes);
    const std::vector<CShared*>& roots = graph->roots;
    ASSERT_EQ(roots.size(), 2u);
    // Four objects, not five: c is reached from both roots but created once.
    EXPECT_EQ(g_live, live + 4);
    ASSERT_EQ(roots[0]->children.size(), 1u);
    ASSERT_EQ(roots[1]->children.size(), 1u);
    CShared* c = roots[0]->children[0];
    EXPECT_EQ(roots[1]->children[0], c);
    EXPECT_EQ(c->label, u"c"_s);
    EXPECT_EQ(c->refs, 2);
    ASSERT_EQ(c->children.size(), 1u);
    EXPECT_EQ(c->children[0]->label, u"d"_s);
    EXPECT_EQ(c->children[0]->refs, 1);
    EXPECT_EQ(roots[0]->refs, 1);

    // Proves the restored counts. Deleting a takes c from 2 to 1, deleting b takes it to 0, and c
    // then frees d; a count that was too high would leave objects alive.
    graph.reset();
    EXPECT_EQ(g_live, live);
}

TEST(ArchiveObjects, ARootCutShortAnywhereFailsAndLeavesNothingBehind)
{
    const int live = g_live;
    const QByteArray bytes = StoreGraph();
    // Tries each proper prefix, from no bytes up to one byte short, so the cut falls within tags,
    // names, counts and texts at different depths.
    for (qsizetype size = 0; size < bytes.size(); ++size)
    {
        SCOPED_TRACE(size);
        try
        {
            LoadGraph(bytes.left(size));
            ADD_FAILURE() << "no exception";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.GetCause(), CArchiveException::endOfFile);
        }
        EXPECT_EQ(g_live, live);
    }
}

TEST(ArchiveObjects, ObjectsReturnedBeforeAFailureStayTheCallers)
{
    const int live = g_live;
    CItem a(1), b(2), c(3);
    // The three records take 15, 6 and 6 bytes. A cut at 20 therefore yields one object and a cut
    // at 21 yields two.
    const QByteArray stored = Store([&](CArchive& ar) { ar << &a << &b << &c; });
    for (qsizetype size = 0; size < stored.size(); ++size)
    {
        SCOPED_TRACE(size);
        std::vector<std::unique_ptr<CItem>> got;
        QByteArray bytes = stored.left(size);
        CArchive ar(bytes, CArchive::load);
        try
        {
            // Ends only by the exception at the end of the data. An object that ar >> item has
            // returned belongs to the caller, and got keeps it alive past the failure.
            for (;;)
            {
                CItem* item = nullptr;
                ar >> item;
                got.emplace_back(item);
            }
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.GetCause(), CArchiveException::endOfFile);
        }
        // The 3 stands for a, b and c on the stack; the object that was being read when the data
        // ended must not be counted.
        EXPECT_EQ(g_live, live + 3 + static_cast<int>(got.size()));
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i]->value, static_cast<std::int32_t>(i + 1));
    }
    EXPECT_EQ(g_live, live + 3);
}

TEST(ArchiveObjects, AFailedReadDiscardsOnlyWhatItCreated)
{
    const int live = g_live;
    CItem first(1);
    CShared* a = new CShared;
    a->AddRef();
    // The new child has no reference of its own; Adopt gives it the single one that a holds.
    a->Adopt(new CShared);
    CFailing failing;
    failing.child = a;
    // Numbers: CItem 1, first 2, CFailing 3, failing 4, CShared 5, a 6, a's child 7.
    QByteArray bytes = Store([&](CArchive& ar) { ar << &first << &failing << a; });
    // Frees a and its child, which leaves first as the only counted object. CFailing does not take
    // part in g_live.
    a->Release();
    ASSERT_EQ(g_live, live + 1);

    CArchive ar(bytes, CArchive::load);
    std::unique_ptr<CObject> kept(ar.ReadObject(nullptr));
    try
    {
        // The exception thrown by CFailing must reach the caller as it is, not turned into an
        // archive exception.
        ar.ReadObject(nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error&)
    {
    }
    // first and the object in kept remain; the CShared pair read inside the failed object is gone.
    EXPECT_EQ(g_live, live + 2);
    // The objects of the failed read are gone; a reference to one of them is refused.
    try
    {
        // CFailing threw after reading all of its data, so the next bytes are the back reference
        // to a, number 6. Its number stays taken but no longer leads to an object.
        ar.ReadObject(nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(e.GetCause(), CArchiveException::badIndex);
    }
    kept.reset();
    EXPECT_EQ(g_live, live + 1);
}

TEST(ArchiveObjects, ObjectsReferringToThemselvesOrToMappedObjects)
{
    CLink self;
    self.value = 9;
    self.next = &self;
    QByteArray stored = Store([&](CArchive& ar) { ar << &self; });
    const std::string linkClass = "ffff 0100 0500 " + AsciiHex("CLink");
    // Numbered before its data, so its own link is a back reference.
    EXPECT_EQ(HexOf(stored), HexOf(Hex(linkClass + " 09000000 0200")));
    {
        CArchive ar(stored, CArchive::load);
        CLink* loaded = nullptr;
        ar >> loaded;
        ar.Close();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->next, loaded);
        delete loaded;
    }

    // A mapped object takes a number without being written; later links to it are back references.
    CLink root, child;
    child.value = 4;
    child.next = &root;
    stored = Store(
        [&](CArchive& ar)
        {
            // The mapped root is number 1, which moves CLink to 2 and child to 3.
            ar.MapObject(&root);
            ar << &child;
        });
    EXPECT_EQ(HexOf(stored), HexOf(Hex(linkClass + " 04000000 0100")));
    CLink otherRoot;
    CArchive ar(stored, CArchive::load);
    // Must be called at the same point as when storing. Here otherRoot takes number 1, so the
    // stored link 0100 leads to it instead of the root that was written.
    ar.MapObject(&otherRoot);
    CLink* loaded = nullptr;
    ar >> loaded;
    ar.Close();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->next, &otherRoot);
    delete loaded;
}

TEST(ArchiveObjects, DerivedClassesMeetTheExpectedBase)
{
    archtest::CSpecialItem special;
    special.value = 8;
    QByteArray stored = Store([&](CArchive& ar) { ar << &special << &special; });
    CArchive ar(stored, CArchive::load);
    CItem* item = nullptr;
    CItem* again = nullptr;
    // A CItem pointer accepts the stored CSpecialItem because the check is for the expected class
    // or one derived from it, for the new object and for the back reference alike.
    ar >> item >> again;
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsKindOf(ARCH_RUNTIME_CLASS(archtest::CSpecialItem)));
    EXPECT_EQ(item->GetRuntimeClass()->GetClassName(), "CSpecialItem");
    EXPECT_EQ(item->value, 8);
    EXPECT_EQ(item->schema, 3u);
    EXPECT_EQ(again, item);
    ar.Close();
    delete item;
}

// One damaged stream and the cause that its last read must report. With reads at 2, a valid object
// comes first, so that the damaged reference has numbers to point at.
struct LoadErrorCase
{
    const char* name;
    std::string hex;
    int reads;                           // objects read; the last one fails
    const arch::CRuntimeClass* expected; // for the last read; the one before takes any class
    CArchiveException::Cause cause;
};

TEST(ArchiveObjects, DamagedReferencesAreRefused)
{
    const arch::CRuntimeClass* other = ARCH_RUNTIME_CLASS(COther);
    // Uses up two numbers, 1 for the class and 2 for the object. The cases below then use a class
    // number where an object is due, and the other way round.
    const std::string item0 = ItemClass + " 00000000 ";
    const LoadErrorCase cases[] = {
        {"unknown class", "ffff 0100 0500 " + AsciiHex("CZzzz") + " 00000000", 1, nullptr,
         CArchiveException::badClass},
        {"class that cannot be created", "ffff ffff 0800 " + AsciiHex("CDynOnly"), 1, nullptr,
         CArchiveException::badClass},
        {"other schema", "ffff 0200 0500 " + AsciiHex("CItem") + " 00000000", 1, nullptr,
         CArchiveException::badSchema},
        {"new object not of the expected class", item0, 1, other, CArchiveException::badClass},
        {"back reference not of the expected class", item0 + "0200", 2, other, CArchiveException::badClass},
        {"back reference ahead of the objects read", "0500", 1, nullptr, CArchiveException::badIndex},
        {"back reference to a class", item0 + "0100", 2, nullptr, CArchiveException::badIndex},
        {"class reference ahead of the classes read", "0180", 1, nullptr, CArchiveException::badIndex},
        {"class reference 0", "0080", 1, nullptr, CArchiveException::badIndex},
        {"class reference to an object", item0 + "0280", 2, nullptr, CArchiveException::badIndex},
        {"long class reference 0", "ff7f 00000080", 1, nullptr, CArchiveException::badIndex},
        {"long back reference ahead", "ff7f 00000100", 1, nullptr, CArchiveException::badIndex},
        {"class name cut short", "ffff 0100 0500 4349", 1, nullptr, CArchiveException::endOfFile},
    };
    for (const LoadErrorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int live = g_live;
        QByteArray bytes = Hex(c.hex);
        CArchive ar(bytes, CArchive::load);
        std::unique_ptr<CObject> first;
        if (c.reads == 2)
        {
            // first keeps the good object, so the later check shows that the failed read leaves it
            // to its owner.
            ASSERT_NO_THROW(first.reset(ar.ReadObject(nullptr)));
        }
        // Starts as none, so a read that throws nothing fails the comparison instead of passing
        // unnoticed.
        CArchiveException::Cause cause = CArchiveException::none;
        try
        {
            ar.ReadObject(c.expected);
        }
        catch (const CArchiveException& e)
        {
            cause = e.GetCause();
        }
        EXPECT_EQ(cause, c.cause);
        ar.Close();
        first.reset();
        EXPECT_EQ(g_live, live);
    }
}

TEST(ArchiveObjects, ANameSharedByClassesIsResolvedBySchemaThenByTheExpectedClass)
{
    const std::string twin = AsciiHex("CTwin");
    struct Case
    {
        const char* hex;
        const arch::CRuntimeClass* expected;
        const arch::CRuntimeClass* created;
    };
    // Schema 1 fits lib::CTwin and other::CTwin, schema 0 only app::CTwin. The third case expects
    // lib::CTwin but gets app::CTwin, since the schema decides first and the derived class
    // satisfies the expected one. In the fourth, the expected base picks other::CTwin from the two
    // with schema 1.
    const Case cases[] = {
        {"0100", nullptr, ARCH_RUNTIME_CLASS(lib::CTwin)},
        {"0000", nullptr, ARCH_RUNTIME_CLASS(app::CTwin)},
        {"0000", ARCH_RUNTIME_CLASS(lib::CTwin), ARCH_RUNTIME_CLASS(app::CTwin)},
        {"0100", ARCH_RUNTIME_CLASS(other::CTwinBase), ARCH_RUNTIME_CLASS(other::CTwin)},
        {"0100", ARCH_RUNTIME_CLASS(lib::CTwin), ARCH_RUNTIME_CLASS(lib::CTwin)},
    };
    EXPECT_EQ(arch::CRuntimeClass::FromName("CTwin").size(), 3u);
    for (const Case& c : cases)
    {
        // The stream ends after the class name because the twins have no data of their own.
        QByteArray bytes = Hex(std::string("ffff ") + c.hex + " 0500 " + twin);
        CArchive ar(bytes, CArchive::load);
        std::unique_ptr<CObject> object(ar.ReadObject(c.expected));
        ar.Close();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetRuntimeClass(), c.created);
    }

    // The name is known but none of its three classes has schema 2, so the cause is the schema and
    // not the class.
    QByteArray unknownSchema = Hex("ffff 0200 0500 " + twin);
    CArchive ar(unknownSchema, CArchive::load);
    try
    {
        ar.ReadObject(nullptr);
        FAIL() << "no exception";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(e.GetCause(), CArchiveException::badSchema);
    }
}

TEST(ArchiveObjects, AVersionableClassReadsEachObjectWithTheSchemaStoredWithItsClass)
{
    // Written with schema 4; then an older archive with schema 2, whose second object refers to the
    // class by number and still reads as schema 2.
    EXPECT_EQ(Store([](CArchive& ar) {
                  archtest::CVersioned item;
                  ar << &item;
              }).left(4),
              Hex("ffff 0400"));
    QByteArray bytes = Hex("ffff 0200 0a00 " + AsciiHex("CVersioned") + " 07000000 0180 08000000");
    CArchive ar(bytes, CArchive::load);
    for (const std::int32_t value : {7, 8})
    {
        std::unique_ptr<CObject> object(ar.ReadObject(nullptr));
        auto* item = dynamic_cast<archtest::CVersioned*>(object.get());
        ASSERT_NE(item, nullptr);
        // Both objects report 2, the schema in the stream, rather than the 4 that the class has
        // now. This lets a Serialize choose the layout of the older data.
        EXPECT_EQ(item->schema, 2u);
        EXPECT_EQ(item->value, value);
    }
}

TEST(ArchiveObjects, OnlySerialisableClassesAreWritten)
{
    archtest::CDynOnly dynamicOnly;
    QByteArray bytes;
    CArchive ar(bytes, CArchive::store);
    try
    {
        ar << &dynamicOnly;
        FAIL() << "no exception";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(e.GetCause(), CArchiveException::badClass);
    }
    // The macros form steps: CTwinBase only has type information, CDynOnly can also be created,
    // and only the serial classes can be stored.
    EXPECT_FALSE(ARCH_RUNTIME_CLASS(archtest::CDynOnly)->IsSerializable());
    EXPECT_TRUE(ARCH_RUNTIME_CLASS(archtest::CDynOnly)->IsDynamicCreatable());
    EXPECT_FALSE(ARCH_RUNTIME_CLASS(other::CTwinBase)->IsDynamicCreatable());
}
} // namespace
