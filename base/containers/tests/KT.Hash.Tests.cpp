/*
 * Tests the hashers that containers use for their keys, and above all the rule that equal values
 * must have equal hashes. A hasher is reached either from the C++ type at compile time or from
 * type information and a size at run time, and many tests require both routes to give the same
 * code. The expected numbers are fixed FNV-1a results, so a change in how bytes are fed shows up
 * at once. Types that cannot be hashed by value are refused with a message, mostly on first use
 * and not when the hasher is made. The last tests cover the shared instances and TKeyHasher.
 */
#include "base/containers/KT.Hash.h"
#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- Helpers ----------------------------------------------------------------------------------

struct THashNamed {
    // The string keeps its text outside the record, so hashing the record's raw bytes would tell
    // equal names apart.
    std::u16string Name;
    int32_t Id;
    KT_RECORD_INFO("KT.Tests", THashNamed, Name, Id)
};

class IHashThing : public virtual IInterface {};
class THashThing : public IHashThing {};

struct THashWithIntf {
    int32_t Id;
    std::shared_ptr<IHashThing> Obj;
    KT_RECORD_INFO("KT.Tests", THashWithIntf, Id, Obj)
};

// Padding after A and no registration: nothing tells the type services its layout.
struct THashPadded {
    uint8_t A;
    int32_t B;
};

// Registered, with a gap after A.
struct THashGap {
    uint8_t A;
    int32_t B;
    KT_RECORD_INFO("KT.Tests", THashGap, A, B)
};

// Two fields of the same size leave no gap, so the whole record can be hashed as bytes without
// being registered.
struct THashPlain {
    int32_t A;
    int32_t B;
};

// Without Equals or GetHashCode of its own, this type is hashed by the pointer.
class THashObject {
public:
    virtual ~THashObject() = default;
};

// An object that compares by its contents.
class THashValueObject {
public:
    explicit THashValueObject(int32_t V) : FV(V) {}
    virtual ~THashValueObject() = default;
    bool Equals(const THashValueObject* Other) const { return Other && Other->FV == FV; }
    uint32_t GetHashCode() const { return static_cast<uint32_t>(FV); }

private:
    int32_t FV;
};

template <class T>
void ExpectEqualAndSameHash(const IHasher<T>& Hasher, const T& A, const T& B) {
    EXPECT_TRUE(Hasher.Equals(A, B));
    // Equality is tried in both directions, since a one-sided comparison would make lookups depend
    // on which key is stored.
    EXPECT_TRUE(Hasher.Equals(B, A));
    EXPECT_EQ(Hasher.GetHashCode(A), Hasher.GetHashCode(B));
}

// The untyped hasher of T, as a record field of that type would get it.
template <class T>
std::shared_ptr<IUntypedHasher> Untyped() {
    // The returned hasher takes addresses of values, so callers pass a pointer to the key, even
    // where the key is itself a pointer.
    return KTHasher::ForType(TypeInfo<T>(), static_cast<int32_t>(sizeof(T)));
}

template <class E, class F>
std::u16string MessageOf(F&& Action) {
    try {
        Action();
    } catch (const E& e) {
        return e.Message();
    }
    // Reached when the action returns normally. The empty text returned below usually makes the
    // caller's comparison fail as well.
    ADD_FAILURE() << "nothing raised";
    return {};
}

// ---- FNV-1a -----------------------------------------------------------------------------------

TEST(KTHash, Fnv1aMatchesKnownValues) {
    // With no bytes to feed, the starting value comes back unchanged.
    EXPECT_EQ(KTHasher::Fnv1a("", 0), 0x811C9DC5u);
    EXPECT_EQ(KTHasher::Fnv1a("a", 1), 0xE40C292Cu);
    EXPECT_EQ(KTHasher::Fnv1a("foobar", 6), 0xBF9CF968u);
}

TEST(KTHash, StringHashIsFnvOfFoldedUtf16LittleEndian) {
    struct TCase {
        std::u16string Text;
        TStrFold Fold;
        uint32_t Hash;
    };
    // Each UTF-16 unit is fed as two bytes, low byte first. So "a" goes in as 61 00 and its code
    // differs from the one-byte "a" above, while the empty string still gives the starting value.
    const TCase cases[] = {
        {u"", TStrFold::None, 0x811C9DC5u},
        {u"a", TStrFold::None, 0x2B24D044u},
        {u"Hello", TStrFold::None, 0x7F98A1D7u},
        {u"Hello", TStrFold::Ascii, 0xC3457EF7u},        // "hello"
        {u"\u00C4rger", TStrFold::Ascii, 0xECE6A723u},   // Ä is not ASCII: stays
        {u"\u00C4rger", TStrFold::Unicode, 0x3BFAAC43u}, // "ärger"
        {u"\u03A9\u039C\u0388\u0393\u0391", TStrFold::None, 0xB7852813u},
        {u"\u03A9\u039C\u0388\u0393\u0391", TStrFold::Unicode, 0xD7A03F4Eu}, // "ωμέγα"
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(KTHasher::HashString(c.Text, c.Fold), c.Hash) << KTStr::ToUTF8(c.Text);
        EXPECT_EQ(KTHasher::ForStrings(c.Fold)->GetHashCode(c.Text), c.Hash);
    }
}

TEST(KTHash, EveryCodeUnitHashesLikeItsFold) {
    for (const TStrFold fold : {TStrFold::Ascii, TStrFold::Unicode}) {
        // The counter is wider than char16_t, because a 16-bit counter would wrap from 0xFFFF to 0
        // and the loop would not end.
        for (uint32_t u = 0; u <= 0xFFFF; ++u) {
            const std::u16string c(1, static_cast<char16_t>(u));
            const std::u16string folded(1, FoldChar(static_cast<char16_t>(u), fold));
            // Hashes must agree just where the comparison treats a unit and its fold as equal, so
            // other pairs are skipped.
            if (KTStr::Same(c, folded, fold)) {
                ASSERT_EQ(KTHasher::HashString(c, fold), KTHasher::HashString(folded, fold)) << std::hex << u;
            }
        }
    }
}

TEST(KTHash, StringsEqualUnderTheFoldHashAlike) {
    std::mt19937 rng(1234);
    // Besides plain letters this holds awkward cases: a final sigma, the Kelvin sign and a dotted
    // capital I.
    const std::u16string alphabet = u"aZ\u00E9\u00C9\u03A3\u03C3\u03C2\u0416\u0436\u212A\u0130i_9";
    const auto hasher = KTHasher::ForStrings(TStrFold::Unicode);
    int equalPairs = 0;
    for (int i = 0; i < 2000; ++i) {
        std::u16string a, b;
        for (size_t n = rng() % 6; n > 0; --n) {
            const char16_t c = alphabet[rng() % alphabet.size()];
            a += c;
            // About half of the units are folded, so the two strings mix spellings unit by unit.
            // Lengths run from 0 to 5, which includes the empty string.
            b += rng() % 2 ? FoldChar(c, TStrFold::Unicode) : c;
        }
        ASSERT_EQ(hasher->Equals(a, b), KTStr::Same(a, b, TStrFold::Unicode));
        if (hasher->Equals(a, b)) {
            ++equalPairs;
            ASSERT_EQ(hasher->GetHashCode(a), hasher->GetHashCode(b))
                << KTStr::ToUTF8(a) << " / " << KTStr::ToUTF8(b);
        }
    }
    // Guards against an empty success: if few pairs compared equal, the hash check above would
    // hardly have run.
    EXPECT_GT(equalPairs, 1000);
}

// ---- Choice by type ---------------------------------------------------------------------------

TEST(KTHash, StringsOfTheDefaultHasherKeepLetterCase) {
    const auto exact = KTHasher::ForType<std::u16string>();
    EXPECT_FALSE(exact->Equals(u"Key", u"KEY"));
    EXPECT_NE(exact->GetHashCode(u"Key"), exact->GetHashCode(u"KEY"));
    ExpectEqualAndSameHash<std::u16string>(*KTHasher::ForStrings(TStrFold::Unicode), u"Key", u"KEY");
    // The type-information route picks the same hasher.
    const std::u16string key = u"Key";
    // The untyped hasher is handed the address of the string object, not of its characters.
    EXPECT_EQ(Untyped<std::u16string>()->GetHashCode(&key), exact->GetHashCode(key));
}

TEST(KTHash, PathsIgnoreOneTrailingDelimiterAndCompareLikeThePathType) {
    const auto host = KTHasher::ForType<TFilePath>();
    const TFilePath dir(u"/data/Songs/"), file(u"/data/Songs"), other(u"/data/songs");
    ExpectEqualAndSameHash(*host, dir, file);
    EXPECT_EQ(host->Equals(file, other), file == other); // host paths compare exactly
    EXPECT_FALSE(host->Equals(file, other));
    // The root is not reduced to an empty path, although its one character is a trailing
    // delimiter.
    EXPECT_FALSE(host->Equals(TFilePath(u"/"), TFilePath(u"")));
    // For folders whose file system folds letter case.
    ExpectEqualAndSameHash(*KTHasher::NewPath(TStrFold::Unicode), dir, other);
    EXPECT_EQ(Untyped<TFilePath>()->GetHashCode(&dir), host->GetHashCode(file));
}

TEST(KTHash, DoublesCompareNumerically) {
    const auto compiled = KTHasher::ForType<double>();
    const auto untyped = Untyped<double>();
    const double zero = 0.0, negZero = -0.0, nan = std::numeric_limits<double>::quiet_NaN();
    // The two zeros differ in their sign bit but compare equal, so hashing the raw bytes would
    // give them different codes.
    ExpectEqualAndSameHash(*compiled, zero, negZero);
    EXPECT_EQ(compiled->GetHashCode(negZero), 0x9BE17165u); // FNV of eight zero bytes
    // NaN differs from itself, so a container could not find such a key again by comparison.
    EXPECT_FALSE(compiled->Equals(nan, nan));
    EXPECT_TRUE(untyped->Equals(&zero, &negZero));
    EXPECT_EQ(untyped->GetHashCode(&negZero), compiled->GetHashCode(zero));
    EXPECT_FALSE(untyped->Equals(&nan, &nan));
    const float fz = 0.0f, fnz = -0.0f;
    ExpectEqualAndSameHash(*KTHasher::ForType<float>(), fz, fnz);
    EXPECT_EQ(KTHasher::ForType<TDateTime>()->GetHashCode(TDateTime(-0.0)), 0x9BE17165u);
}

TEST(KTHash, PlainValuesHashTheirBytes) {
    // On a little-endian machine the bytes in memory are 01 02 03 04, and the expected code is
    // that of this sequence.
    const int32_t v = 0x04030201;
    EXPECT_EQ(KTHasher::ForType<int32_t>()->GetHashCode(v), 0x5734A87Du);
    EXPECT_EQ(Untyped<int32_t>()->GetHashCode(&v), 0x5734A87Du);
    EXPECT_EQ(KTHasher::ForType<std::string>()->GetHashCode("foobar"), 0xBF9CF968u);
    EXPECT_EQ(KTHasher::ForType<bool>()->GetHashCode(true), 0x040C5B8Cu);
    EXPECT_EQ(KTHasher::ForType<bool>()->GetHashCode(false), 0x050C5D1Fu);
    const THashPlain a{1, 2}, b{1, 2}, c{2, 1};
    const auto plain = KTHasher::ForType<THashPlain>();
    // For a record without gaps or indirect content, the code is simply that of its bytes, as the
    // last check on it confirms.
    ExpectEqualAndSameHash(*plain, a, b);
    EXPECT_FALSE(plain->Equals(a, c));
    EXPECT_EQ(plain->GetHashCode(a), KTHasher::Fnv1a(&a, sizeof a));
    const std::vector<int16_t> v1{1, 2}, v2{1, 2}, v3{1};
    const auto arrays = KTHasher::ForType<std::vector<int16_t>>();
    ExpectEqualAndSameHash(*arrays, v1, v2);
    EXPECT_FALSE(arrays->Equals(v1, v3));
    // An empty array feeds no bytes and so hashes to the starting value.
    EXPECT_EQ(arrays->GetHashCode({}), KTHasher::FnvBasis);
    EXPECT_EQ(Untyped<std::vector<int16_t>>()->GetHashCode(&v1), arrays->GetHashCode(v1));
}

TEST(KTHash, BooleansOfOtherSizesReadTruthValues) {
    const auto word = KTHasher::ForType(TypeInfo<bool>(), 2);
    // The low byte of 0x100 is zero, so reading a single byte would take it for false. The value
    // counts as true and must hash like a one-byte true.
    const uint16_t one = 1, other = 0x100, none = 0;
    EXPECT_TRUE(word->Equals(&one, &other));
    EXPECT_FALSE(word->Equals(&one, &none));
    EXPECT_EQ(word->GetHashCode(&other), 0x040C5B8Cu);
    // Asking for a 3-byte bool succeeds; the error comes when the hasher is first used.
    const auto odd = KTHasher::ForType(TypeInfo<bool>(), 3);
    const uint32_t value = 1;
    EXPECT_EQ(MessageOf<EKTException>([&] { odd->GetHashCode(&value); }),
              u"KTHasher.ForType cannot read a 3 byte bool");
}

TEST(KTHash, NilObjectsHashTo42AndEqualOnlyNil) {
    THashObject obj;
    THashObject* nil = nullptr;
    THashObject* some = &obj;
    const auto compiled = KTHasher::ForType<THashObject*>();
    const auto untyped = Untyped<THashObject*>();
    // Nil has to be recognised before the object is touched, because hashing may call a method on
    // it.
    EXPECT_EQ(compiled->GetHashCode(nil), 42u);
    EXPECT_EQ(untyped->GetHashCode(&nil), 42u);
    EXPECT_TRUE(compiled->Equals(nil, nil));
    EXPECT_FALSE(compiled->Equals(nil, some));
    EXPECT_FALSE(compiled->Equals(some, nil));
    EXPECT_TRUE(untyped->Equals(&nil, &nil));
    EXPECT_FALSE(untyped->Equals(&nil, &some));
    EXPECT_EQ(compiled->GetHashCode(some), untyped->GetHashCode(&some));
}

TEST(KTHash, ObjectsWithTheirOwnEqualityUseIt) {
    // a and b are separate objects with the same content, so comparing pointers would call them
    // different. The object's own code, 5, is used as it is.
    THashValueObject a(5), b(5), c(6);
    const auto hasher = KTHasher::ForType<THashValueObject*>();
    EXPECT_TRUE(hasher->Equals(&a, &b));
    EXPECT_FALSE(hasher->Equals(&a, &c));
    EXPECT_EQ(hasher->GetHashCode(&a), 5u);
}

TEST(KTHash, InterfacesCompareByIdentity) {
    const auto a = std::make_shared<THashThing>();
    // a1 and a2 refer to one object and b to another of the same class, so equality here can come
    // from identity alone.
    const std::shared_ptr<IHashThing> a1 = a, a2 = a, b = std::make_shared<THashThing>(), nil;
    const auto compiled = KTHasher::ForType<std::shared_ptr<IHashThing>>();
    const auto untyped = Untyped<std::shared_ptr<IHashThing>>();
    ExpectEqualAndSameHash(*compiled, a1, a2);
    EXPECT_FALSE(compiled->Equals(a1, b));
    EXPECT_FALSE(compiled->Equals(a1, nil));
    EXPECT_TRUE(untyped->Equals(&a1, &a2));
    EXPECT_FALSE(untyped->Equals(&a1, &b));
    EXPECT_EQ(untyped->GetHashCode(&a1), compiled->GetHashCode(a2));
    EXPECT_EQ(untyped->GetHashCode(&nil), compiled->GetHashCode(nil));
}

TEST(KTHash, VariantsCompareByTheVariantOrderAndHashTheirText) {
    const auto hasher = KTHasher::ForType<TVariant>();
    // An int32 7 and an int64 7 compare equal, so their codes must not depend on the stored width.
    // Both hash the same text.
    ExpectEqualAndSameHash(*hasher, TVariant(int32_t{7}), TVariant(int64_t{7}));
    EXPECT_EQ(hasher->GetHashCode(TVariant(u"Abc")), KTHasher::HashString(u"Abc", TStrFold::None));
    EXPECT_FALSE(hasher->Equals(TVariant(u"Abc"), TVariant(u"abc")));
    ExpectEqualAndSameHash(*hasher, TVariant::Null(), TVariant::Null());
    const TVariant v(u"x");
    EXPECT_EQ(Untyped<TVariant>()->GetHashCode(&v), hasher->GetHashCode(v));
}

// ---- Records ----------------------------------------------------------------------------------

TEST(KTHash, RecordsWithStringsCompareFieldByField) {
    const auto hasher = KTHasher::ForType<THashNamed>();
    // The first name is put together at run time, so the equal strings sit in separate objects and
    // a byte comparison of the records could not match them.
    const THashNamed a{std::u16string(u"Psalm ") + u"23", 1}, b{u"Psalm 23", 1}, c{u"Psalm 23", 2};
    ExpectEqualAndSameHash(*hasher, a, b);
    EXPECT_FALSE(hasher->Equals(a, c));
    // Basis, then each field's code fed as four bytes.
    const int32_t id = 1;
    // The name is hashed by itself and its code is mixed into the starting value, then the same is
    // done for Id. The order of the fields therefore affects the result.
    uint32_t expected =
        KTHasher::FnvAddCode(KTHasher::FnvBasis, KTHasher::HashString(u"Psalm 23", TStrFold::None));
    expected = KTHasher::FnvAddCode(expected, KTHasher::Fnv1a(&id, sizeof id));
    EXPECT_EQ(hasher->GetHashCode(a), expected);
}

TEST(KTHash, RecordWithInterfaceFieldIsRefusedOnFirstUseNamingTheField) {
    const auto hasher = KTHasher::ForType<THashWithIntf>(); // creating it succeeds
    // The interface field is null, yet the key is still refused: the field's type decides, not its
    // value.
    const THashWithIntf key{1, nullptr};
    const std::u16string message = MessageOf<ENotSupportedException>([&] { hasher->GetHashCode(key); });
    EXPECT_EQ(message,
              u"KTHasher.ForType: operation not supported - KT.Tests.THashWithIntf has interface field Obj, "
              u"which buckets by reference where a record field is read as a value. Supply a hasher for "
              u"it - KTHasher.NewPath is the worked example.");
}

TEST(KTHash, RecordWithoutFieldInformationIsRefusedOnEveryUse) {
    const auto hasher = KTHasher::ForType<THashPadded>();
    const THashPadded key{1, 2};
    // The second pass makes sure the refusal is repeated, and that a failed first use does not
    // leave a hasher that then works.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::u16string message = MessageOf<ENotSupportedException>([&] { hasher->Equals(key, key); });
        EXPECT_NE(message.find(u"THashPadded has no record RTTI"), std::u16string::npos)
            << KTStr::ToUTF8(message);
        EXPECT_NE(message.find(u"Supply a hasher for it - KTHasher.NewPath is the worked example."),
                  std::u16string::npos);
    }
}

TEST(KTHash, RegisteredRecordWithGapsIgnoresThePadding) {
    THashGap a, b;
    // The different fill bytes make the gaps after A unequal. The fields are assigned afterwards,
    // so only padding can tell the two records apart.
    std::memset(&a, 0x11, sizeof a);
    std::memset(&b, 0x22, sizeof b);
    a.A = b.A = 3;
    a.B = b.B = 4;
    ExpectEqualAndSameHash(*KTHasher::ForType<THashGap>(), a, b);
}

TEST(KTHash, TypesWithoutHashAreRefusedWithTheirReason) {
    // A missing type raises inside ForType itself, unlike the two cases below, where the hasher is
    // made first and raises when used.
    EXPECT_EQ(MessageOf<EKTException>([] { KTHasher::ForType(nullptr, 4); }),
              u"KTHasher.ForType needs a type");
    const long double x = 1;
    const auto extended = Untyped<long double>();
    EXPECT_NE(MessageOf<ENotSupportedException>([&] { extended->GetHashCode(&x); })
                  .find(u"is a 10 byte Extended, which has no hash body here. Hash it as a Double, or supply "
                        u"a hasher."),
              std::u16string::npos);
    // The compile-time refusal has a run-time form for values hashed only on demand.
    const auto callbacks = KTHasher::ForAnyType<std::function<void()>>();
    const std::function<void()> f;
    EXPECT_NE(
        MessageOf<ENotSupportedException>([&] {
            callbacks->Equals(f, f);
        }).find(u"has no hash Core can supply for it - supply a hasher through the collection's CreateWith."),
        std::u16string::npos);
}

// ---- Sharing and the key hasher ---------------------------------------------------------------

TEST(KTHash, SharedHasherIsMadeOnceForAllThreads) {
    // One slot per thread, so the threads write to different elements and need no lock. The vector
    // is full-sized from the start and must not grow while they run.
    std::vector<const IHasher<THashNamed>*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = KTHasher::Shared<THashNamed>().get(); });
    // The joins must come before the comparison, so that all eight slots have been written.
    for (std::thread& t : threads)
        t.join();
    for (const auto* p : seen)
        EXPECT_EQ(p, seen[0]);
}

TEST(KTHash, KeyHasherRunsCompiledUnlessGivenAForeignHasher) {
    EXPECT_TRUE(TKeyHasher<int64_t>().IsCompiled());
    // A string hasher passed in from outside is still recognised as a built-in one, so its fold is
    // kept and the calls stay compiled.
    const TKeyHasher<std::u16string> folded(KTHasher::ForStrings(TStrFold::Unicode));
    EXPECT_TRUE(folded.IsCompiled());
    EXPECT_EQ(folded.Static().Fold(), TStrFold::Unicode);
    EXPECT_TRUE(folded.Equals(u"ab", u"AB"));
    // A record hashed through its type information, and a hasher of the caller's.
    EXPECT_FALSE(TKeyHasher<THashNamed>().IsCompiled());
    // The run-time hasher is wrapped to look typed. It is not recognised as compiled, yet must
    // give the same code for 5 as the compiled one.
    const TKeyHasher<int64_t> custom(
        std::shared_ptr<IHasher<int64_t>>(std::make_shared<TTypedHasher<int64_t>>(Untyped<int64_t>())));
    EXPECT_FALSE(custom.IsCompiled());
    EXPECT_EQ(custom.GetHashCode(5), TKeyHasher<int64_t>().GetHashCode(5));
    // An explicit null hasher is an error and does not fall back to the default one.
    EXPECT_THROW(TKeyHasher<int64_t>{std::shared_ptr<IHasher<int64_t>>()}, EInvalidArgumentException);
}

} // namespace
