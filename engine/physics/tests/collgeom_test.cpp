/*
 * Checks the collision geometry that is built from a tree of lumps: its face lists, ray hits, box
 * queries, chunks and release. The fixture installs the mesh accessors and lump hooks first; tests
 * then hang meshes under its root, build a geometry and query it or carry it through a chunk. Ray
 * tests send the same segment through Tree and BruteForce, which start from the same limit, so
 * that their fractions can be compared exactly. Accessors and hooks are shared by the whole
 * process, so the teardown clears them once the lumps are gone.
 */
#include "engine/physics/collgeom.h"

#include "engine/foundation/bits/bit_pack.h"
#include "engine/maths/matrix.h"
#include "engine/physics/coll_model.h"
#include "engine/physics/physics_hooks.h"
#include "engine/physics/tests/coll_test_mesh.h"
#include "engine/scene/lump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

using XK::TestMesh;
using XK::xkV3;

// A geometry has its own free function, so the default delete of unique_ptr would not do. The
// deleter is not run on null, so a build or read that gives nothing needs no extra test.
struct GeomDeleter {
    void operator()(xkCollGeom* g) const { xk_CollGeom_Free(g); }
};
using GeomPtr = std::unique_ptr<xkCollGeom, GeomDeleter>;

// Lump, face and uv mean something only when hit is true. After a miss Tree leaves the fraction at
// 0 and BruteForce leaves its starting limit there, so hit has to be compared first.
struct Hit {
    bool hit = false;
    XK::Lump* lump = nullptr;
    int face = -1;
    float fraction = 0;
    float uv[2] = {};
};

// Every face of every entry, the segment carried into the entry's frame.
Hit BruteForce(const xkCollGeom& geometry, const xkCollGeomSegment& segment)
{
    Hit best;
    // Both limit and result: the loop relies on a hit lowering it, so that later faces have to
    // beat it. A bounded segment ends at 1 and starts with a limit just past that; an unbounded
    // one starts at the largest float.
    best.fraction = segment.unbounded ? 3.4028235e38f : 1.00001f;
    const auto& access = XK::xk_CollModel_GetAccess();
    for (int e = 0; e < geometry.entryCount; ++e) {
        const xkCollGeomEntry& entry = geometry.entries[e];
        xkCollGeomSegment local = segment;
        // A null inverse means that the entry shares the segment's frame. Otherwise the start
        // takes the whole matrix and the direction only its rotation, so fractions stay comparable
        // between entries: a hit halfway along is at 0.5 in either frame.
        if (entry.inverse) {
            XK::xk_M34_TransformPoint(&local.start, segment.start, *entry.inverse);
            XK::xk_M34_RotateVector(&local.direction, segment.direction, *entry.inverse);
        }
        for (int f = 0; f < entry.faceCount; ++f) {
            XK::CollModelFace face;
            access.triangle(entry.model, f, &face);
            // Kept apart from the result and copied on a hit, so a later miss cannot disturb the
            // coordinates of the nearest face.
            float uv[2];
            if (xk_Model_RayTriangle(face.corners, face.materialFlags, face.materialBits, face.hasMaterial, local,
                                     nullptr, &best.fraction, uv)) {
                best.hit = true;
                best.lump = entry.lump;
                best.face = f;
                best.uv[0] = uv[0];
                best.uv[1] = uv[1];
            }
        }
    }
    return best;
}

Hit Tree(xkCollGeom* geometry, const xkCollGeomSegment& segment)
{
    Hit h;
    h.hit = xk_CollGeom_Intersect(geometry, segment, nullptr, true, false, nullptr, &h.lump, &h.face, h.uv);
    if (h.hit) {
        // The first call had no place for the fraction, so a second one fetches it through the
        // limit pointer. The starting value has to match the one in BruteForce.
        float best = segment.unbounded ? 3.4028235e38f : 1.00001f;
        xk_CollGeom_Intersect(geometry, segment, nullptr, true, false, &best, nullptr, nullptr, nullptr);
        h.fraction = best;
    }
    return h;
}

class CollGeom : public ::testing::Test {
protected:
    void SetUp() override
    {
        XK::xk_TestMesh_InstallAccess();
        xk_Physics_InstallLumpHooks();
        root_ = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "root");
    }
    void TearDown() override
    {
        // The root goes while the hooks are still in place: the free hook releases a geometry held
        // by a lump, and could not run once they are cleared.
        delete root_;
        XK::xk_Lump_SetHooks({});
        XK::xk_CollModel_SetAccess({});
    }
    XK::Lump* Add(TestMesh* mesh, const char* name, XK::Lump* parent = nullptr)
    {
        XK::Lump* lump = XK::xk_TestMesh_MakeLump(mesh, name);
        XK::Lump_AttachAsLastChild(lump, parent ? parent : root_);
        return lump;
    }
    // 10,000 random rays and segments through the geometry's bounds, against brute force.
    void ExpectSameHitsAsBruteForce(xkCollGeom* geometry, int rays, uint32_t seed)
    {
        // The rays argument sets the number; 10,000 is the sum of the three cases in
        // IntersectMatchesBruteForce (3400 + 3300 + 3300). The fixed seed makes a failing ray
        // number repeatable.
        std::mt19937 random(seed);
        const XK::xkBox& b = geometry->bounds;
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // Gives a point in the bounds widened by grow times their size on each side. With 0.3, a
        // side from 0 to 100 gives values from -30 to 130; with 0 the point stays inside.
        const auto inside = [&](float grow) {
            return xkV3{b.min.x + (b.max.x - b.min.x) * (unit(random) * (1 + 2 * grow) - grow),
                        b.min.y + (b.max.y - b.min.y) * (unit(random) * (1 + 2 * grow) - grow),
                        b.min.z + (b.max.z - b.min.z) * (unit(random) * (1 + 2 * grow) - grow)};
        };
        int hits = 0;
        for (int r = 0; r < rays; ++r) {
            const xkV3 from = inside(0.3f), to = inside(0.0f);
            // The start may lie outside the bounds but the target is inside, which aims the
            // segment at the geometry. Even rays end at the target, odd ones are unbounded.
            const xkCollGeomSegment segment{from, {to.x - from.x, to.y - from.y, to.z - from.z}, uint8_t(r & 1)};
            const Hit expected = BruteForce(*geometry, segment);
            const Hit got = Tree(geometry, segment);
            // A fatal check returns from this helper only; the calling test goes on with its next
            // step.
            ASSERT_EQ(got.hit, expected.hit) << "ray " << r;
            if (!got.hit)
                continue;
            ++hits;
            // Exact equality, with no tolerance: a change in the order of float operations when
            // the tree carries a segment into an entry's frame can fail here.
            ASSERT_EQ(got.fraction, expected.fraction) << "ray " << r;
            if (got.face == expected.face && got.lump == expected.lump) {
                EXPECT_EQ(got.uv[0], expected.uv[0]) << "ray " << r;
                EXPECT_EQ(got.uv[1], expected.uv[1]) << "ray " << r;
            }
            // Otherwise two faces tie at the same fraction (a shared edge or a repeated face).
        }
        // Guards against a run that agrees only because nearly everything missed: of 3400 rays,
        // more than 340 must hit.
        EXPECT_GT(hits, rays / 10);
    }
    XK::Lump* root_ = nullptr;
};

TEST(CollGeomFaceList, EncodesRunsAndEntries)
{
    // A run is written as entry, first face and a count of the faces that follow: 0xFF03 adds 5, 6
    // and 7 after 4. 0xFFFE leads in another entry and 0xFFFF ends the list.
    const xkCollGeomFaceRef mixed[] = {{0, 4}, {0, 5}, {0, 6}, {0, 7}, {1, 2}};
    uint16_t words[16];
    const int n = xk_CollGeom_EncodeFaces(mixed, 5, words);
    EXPECT_EQ(std::vector<uint16_t>(words, words + n), (std::vector<uint16_t>{0, 4, 0xFF03, 0xFFFE, 1, 2, 0xFFFF}));

    std::vector<xkCollGeomFaceRef> run;
    for (uint16_t f = 0; f <= 300; ++f)
        run.push_back({0, f});
    std::vector<uint16_t> runWords(run.size() * 3 + 3);
    // 300 faces follow face 0. A count word can add at most 253, since 0xFFFE and 0xFFFF are
    // taken, so the run needs two: 0xFFFD for 253 and 0xFF2F for 47.
    const int m = xk_CollGeom_EncodeFaces(run.data(), int(run.size()), runWords.data());
    EXPECT_EQ(std::vector<uint16_t>(runWords.begin(), runWords.begin() + m),
              (std::vector<uint16_t>{0, 0, 0xFFFD, 0xFF2F, 0xFFFF}));

    // Decoding gives the faces back and refuses lists that run out or name faces beyond an entry.
    xkCollGeomEntry entries[2] = {};
    entries[0].faceCount = 301;
    entries[1].faceCount = 3;
    // Filled by hand with just the counts that bound the decoder. The entries live on the stack,
    // so this geometry must not go to xk_CollGeom_Free.
    xkCollGeom geometry{};
    geometry.entryCount = 2;
    geometry.entries = entries;
    std::vector<xkCollGeomFaceRef> decoded;
    const auto collect = [](uint16_t e, uint16_t f, void* user) {
        static_cast<std::vector<xkCollGeomFaceRef>*>(user)->push_back({e, f});
    };
    ASSERT_TRUE(xk_CollGeom_DecodeFaces(runWords.data(), m, &geometry, collect, &decoded));
    EXPECT_EQ(decoded.size(), run.size());
    EXPECT_EQ(decoded.back().face, 300);
    // One word less drops the closing 0xFFFF. Below, a face count of 300 allows faces 0 to 299 and
    // so refuses face 300, and the last list names entry 2 where only 0 and 1 exist.
    EXPECT_FALSE(xk_CollGeom_DecodeFaces(runWords.data(), m - 1, &geometry, collect, &decoded));
    entries[0].faceCount = 300;
    EXPECT_FALSE(xk_CollGeom_DecodeFaces(runWords.data(), m, &geometry, collect, &decoded));
    const uint16_t badEntry[] = {0, 1, 0xFFFE, 2, 0, 0xFFFF};
    EXPECT_FALSE(xk_CollGeom_DecodeFaces(badEntry, 6, &geometry, collect, &decoded));
}

TEST(CollGeomTriangle, SidednessAndEdgeTolerance)
{
    const xkV3 corners[3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}; // normal (0, 1, 0): front faces +y
    // Both segments start 1 away from the plane y = 0 and are 2 long, so they cross it at fraction
    // 0.5.
    const xkCollGeomSegment down{{0.25f, 1, 0.25f}, {0, -2, 0}, 0};
    const xkCollGeomSegment up{{0.25f, -1, 0.25f}, {0, 2, 0}, 0};
    float best = 1.00001f, uv[2];
    EXPECT_TRUE(xk_Model_RayTriangle(corners, 0, 0, false, down, nullptr, &best, uv));
    EXPECT_FLOAT_EQ(best, 0.5f);
    best = 1.00001f;
    EXPECT_FALSE(xk_Model_RayTriangle(corners, 0, 0, false, up, nullptr, &best, uv));
    // The segment that just missed from behind now hits; only the material arguments differ.
    EXPECT_TRUE(xk_Model_RayTriangle(corners, XK::COLL_MATERIAL_TWO_SIDED, 0, true, up, nullptr, &best, uv));
    best = 1.00001f;
    EXPECT_FALSE(xk_Model_RayTriangle(corners, XK::COLL_MATERIAL_NO_COLLISION, 0, true, down, nullptr, &best, uv));
    // Just outside the edge x = 0 (barycentric -0.00005) is a hit; -0.0002 is not.
    const xkCollGeomSegment edge{{-0.00005f, 1, 0.5f}, {0, -2, 0}, 0};
    EXPECT_TRUE(xk_Model_RayTriangle(corners, 0, 0, false, edge, nullptr, &best, uv));
    best = 1.00001f;
    const xkCollGeomSegment outside{{-0.0002f, 1, 0.5f}, {0, -2, 0}, 0};
    EXPECT_FALSE(xk_Model_RayTriangle(corners, 0, 0, false, outside, nullptr, &best, uv));
}

TEST_F(CollGeom, IntersectMatchesBruteForce)
{
    std::mt19937 random(31);
    TestMesh terrain = XK::xk_TestMesh_Terrain(48, 12.0f, random);
    TestMesh soup = XK::xk_TestMesh_Soup(3000, 400.0f, random);
    TestMesh box = XK::xk_TestMesh_Box({0, 0, 0}, {150, 10, 150}, 100);
    struct Case {
        const char* name;
        TestMesh* mesh;
        int rays;
    };
    const Case cases[] = {{"grid terrain", &terrain, 3400}, {"triangle soup", &soup, 3300}, {"box", &box, 3300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XK::Lump* lump = Add(c.mesh, c.name);
        // A second, turned and moved copy gives an entry with a matrix.
        XK::Lump* copy = Add(c.mesh, "copy");
        XK::xk_M34_SetRotationY(&copy->local, 30.0f);
        copy->local.t = {40, 5, -20};
        GeomPtr geometry(xk_CollGeom_Build(root_));
        ASSERT_NE(geometry, nullptr);
        ASSERT_EQ(geometry->entryCount, 2);
        // Without a matrix here, no segment would be carried into another frame and the comparison
        // would cover less.
        EXPECT_NE(geometry->entries[1].matrix, nullptr);
        ExpectSameHitsAsBruteForce(geometry.get(), c.rays, 7 + uint32_t(c.rays));
        // Both lumps go before the next case, or its build would find them too and give four
        // entries instead of two.
        delete lump;
        delete copy;
    }
}

TEST_F(CollGeom, FlatBoxSplitsAlongXAndZ)
{
    TestMesh box = XK::xk_TestMesh_Box({0, 0, 0}, {150, 10, 150}, 100);
    Add(&box, "box");
    GeomPtr geometry(xk_CollGeom_Build(root_));
    ASSERT_NE(geometry, nullptr);
    // 5 is bits 0 and 2, for x and z. The box measures 150 along both but only 10 along y, which
    // stays whole, and two split axes give 2 x 2 = 4 children.
    EXPECT_EQ(geometry->root->splitAxes, 5);
    int children = 0;
    for (void* child : geometry->root->children)
        children += child != nullptr;
    EXPECT_EQ(children, 4);
}

TEST_F(CollGeom, ChunksRoundTripAndStaleChunksAreRefusedOrRebuilt)
{
    std::mt19937 random(5);
    TestMesh terrain = XK::xk_TestMesh_Terrain(30, 10.0f, random);
    TestMesh soup = XK::xk_TestMesh_Soup(500, 200.0f, random);
    XK::Lump* group = Add(&terrain, "terrain");
    XK::Lump* inner = Add(&soup, "soup", group);
    inner->local.t = {10, 20, 30};
    GeomPtr built(xk_CollGeom_Build(root_));
    ASSERT_NE(built, nullptr);

    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> chunk = XK::xk_TestMesh_WriteChunk(*built, version);
        XK::MemReader cursor{chunk.data(), chunk.data() + chunk.size()};
        XK::CollGeomRead outcome;
        GeomPtr read(xk_CollGeom_Read(&cursor, -1, root_, &outcome));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(outcome, XK::CollGeomRead::Ok);
        // The cursor has to stop exactly at the end, where a scene file's next data would begin.
        // Writing the geometry again must then give the same bytes, which also covers what rays
        // cannot show.
        EXPECT_EQ(cursor.at, chunk.data() + chunk.size());
        EXPECT_FALSE(cursor.overrun);
        EXPECT_EQ(XK::xk_TestMesh_WriteChunk(*read, version), chunk);
        ExpectSameHitsAsBruteForce(read.get(), 500, 11);

        // Every truncation is refused with the cursor marked.
        for (size_t n = 0; n < chunk.size(); n += 1 + n / 64) {
            // Lengths 0 to 64 are all tried; after that the step grows by one for each further 64
            // bytes, so at 640 it is 11.
            XK::MemReader cut{chunk.data(), chunk.data() + n};
            EXPECT_EQ(xk_CollGeom_Create(&cut, -1, root_), nullptr) << n;
            EXPECT_TRUE(cut.overrun) << n;
        }
    }

    // An edited model: the checksum disagrees, the chunk gives null and the scene hook rebuilds.
    const std::vector<uint8_t> chunk = XK::xk_TestMesh_WriteChunk(*built, 5);
    // The chunk was written before this change and still holds the old model's checksum.
    soup.checksumSalt = 1;
    XK::MemReader stale{chunk.data(), chunk.data() + chunk.size()};
    XK::CollGeomRead outcome;
    EXPECT_EQ(xk_CollGeom_Read(&stale, -1, root_, &outcome), nullptr);
    EXPECT_EQ(outcome, XK::CollGeomRead::ChecksumMismatch);
    // A stale chunk is still read to its end, so that the data after it can be read.
    EXPECT_EQ(stale.at, chunk.data() + chunk.size());
    XK::MemReader viaHook{chunk.data(), chunk.data() + chunk.size()};
    // The hook returns an untyped pointer that the caller has to free. For the same stale chunk it
    // gives a geometry, built from the two lumps under the root, where the plain read gave null.
    GeomPtr rebuilt(static_cast<xkCollGeom*>(XK::xk_Lump_GetHooks().readCollision(&viaHook, -1, root_)));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->entryCount, 2);
    // A model that cannot give a checksum turns the test off for the whole chunk.
    soup.checksumAvailable = false;
    // The salt is still 1, so the chunk is accepted because the comparison is skipped, not because
    // the checksums agree.
    XK::MemReader unchecked{chunk.data(), chunk.data() + chunk.size()};
    GeomPtr accepted(xk_CollGeom_Create(&unchecked, -1, root_));
    EXPECT_NE(accepted, nullptr);
    soup.checksumAvailable = true;
    soup.checksumSalt = 0;

    // A version-3 chunk (names instead of paths, an old face table) is read to its end and rebuilt.
    std::vector<uint8_t> old;
    // Appends a word with its low byte first: 3 becomes 3, 0, 0, 0.
    const auto u32 = [&](uint32_t v) {
        for (int s = 0; s < 32; s += 8)
            old.push_back(uint8_t(v >> s));
    };
    u32(3);
    u32(1);
    old.insert(old.end(), {4, 's', 'o', 'u', 'p', 0});
    for (int i = 0; i < 6; ++i)
        u32(0); // bounds
    u32(2);
    old.insert(old.end(), 6, 0); // old face table: 2 x 3 bytes
    old.insert(old.end(), {1, 1, 0}); // node: child 0 is a leaf, no split axes
    u32(4);                            // leaf: 4 old entries (skipped from version 2 on)
    u32(0xDEADBEEF);                   // checksum, not compared
    XK::MemReader v3{old.data(), old.data() + old.size()};
    GeomPtr fromOld(xk_CollGeom_Read(&v3, -1, root_, &outcome));
    EXPECT_EQ(outcome, XK::CollGeomRead::Rebuilt);
    ASSERT_NE(fromOld, nullptr);
    EXPECT_EQ(v3.at, old.data() + old.size());
    // The chunk names one model but the result has two entries, which shows that it was built from
    // the lumps.
    EXPECT_EQ(fromOld->entryCount, 2);
}

TEST_F(CollGeom, MutatedChunksFailCleanly)
{
    std::mt19937 random(9);
    TestMesh terrain = XK::xk_TestMesh_Terrain(12, 10.0f, random);
    Add(&terrain, "terrain");
    GeomPtr built(xk_CollGeom_Build(root_));
    const std::vector<uint8_t> chunk = XK::xk_TestMesh_WriteChunk(*built, 5);
    terrain.checksumAvailable = false; // let mutations past the checksum reach the tree
    std::uniform_int_distribution<size_t> at(0, chunk.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = chunk;
        // Overwrites one to four bytes, depending on the round: round 6 makes three writes, as 6 %
        // 4 = 2. Places may repeat and a byte may get its old value.
        for (int k = 0; k <= round % 4; ++k)
            bytes[at(random)] = uint8_t(byte(random));
        XK::MemReader cursor{bytes.data(), bytes.data() + bytes.size()};
        GeomPtr geometry(xk_CollGeom_Create(&cursor, -1, root_));
        // Some mutations leave a readable chunk. The ray's answer is ignored; what counts is that
        // walking such a tree ends without a crash.
        if (geometry) {
            const xkCollGeomSegment ray{{-5, 50, -5}, {1, -0.5f, 1}, 1};
            xk_CollGeom_Intersect(geometry.get(), ray, nullptr, true, false, nullptr, nullptr, nullptr, nullptr);
        }
        EXPECT_LE(cursor.at, bytes.data() + bytes.size());
    }
}

TEST_F(CollGeom, BoxQueryFindsTheOverlappingFacesOnce)
{
    std::mt19937 random(3);
    TestMesh soup = XK::xk_TestMesh_Soup(1500, 300.0f, random);
    Add(&soup, "soup");
    GeomPtr geometry(xk_CollGeom_Build(root_));
    ASSERT_NE(geometry, nullptr);
    std::uniform_real_distribution<float> centre(-150, 150), half(2, 40);
    for (int q = 0; q < 100; ++q) {
        const xkV3 c{centre(random), centre(random), centre(random)};
        const float h = half(random);
        const XK::xkBox box{{c.x - h, c.y - h, c.z - h}, {c.x + h, c.y + h, c.z + h}};
        // A multiset keeps repeats, so a face reported twice shows as a count of 2. The callback
        // reaches it through the user pointer and returns 0 to go on. With a single entry, the
        // face number alone identifies a face.
        std::multiset<int> found;
        xk_CollGeom_QueryBox(
            geometry.get(), box, nullptr, nullptr, nullptr,
            [](xkCollGeomEntry*, int face, void* user) {
                static_cast<std::multiset<int>*>(user)->insert(face);
                return 0;
            },
            nullptr, &found, 0, 0);
        // Every face with a corner inside the box is found, and none twice.
        for (int f = 0; f < int(soup.triangles.size()); ++f) {
            for (const xkV3& p : soup.triangles[size_t(f)].corners) {
                if (p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
                    p.z <= box.max.z) {
                    EXPECT_EQ(found.count(f), 1u) << "query " << q << " face " << f;
                    break;
                }
            }
        }
        // Faces with no corner inside may be found too, as when an edge crosses the box, so for
        // them only repeats are ruled out.
        for (int f : found)
            EXPECT_EQ(found.count(f), 1u);
    }
    // A non-zero callback result ends the query and is returned.
    const XK::xkBox everything{{-1000, -1000, -1000}, {1000, 1000, 1000}};
    EXPECT_EQ(xk_CollGeom_QueryBox(geometry.get(), everything, nullptr, nullptr, nullptr,
                                   [](xkCollGeomEntry*, int, void*) { return 7; }, nullptr, nullptr, 0, 0),
              7);
}

TEST_F(CollGeom, BoxQueryTakesLumpsByTheirCollisionBitsNotTheirPoolWord)
{
    TestMesh box = XK::xk_TestMesh_Box({0, 0, 0}, {10, 10, 10}, 12);
    XK::Lump* lump = Add(&box, "box");
    // Bit 0 is set here, the same bit that the query below asks for. A query reading this word
    // would find faces even with collision bits of 0, where none are expected.
    lump->dynamicsWord = 0x00010001u; // a pool kind and pool flags
    GeomPtr geometry(xk_CollGeom_Build(root_));
    ASSERT_NE(geometry, nullptr);
    const XK::xkBox everything{{-1000, -1000, -1000}, {1000, 1000, 1000}};
    const auto count = [&](uint32_t bits) {
        // Changed after the build, so the query has to read the bits from the lump each time.
        lump->collisionBits = bits;
        int faces = 0;
        xk_CollGeom_QueryBox(
            geometry.get(), everything, nullptr, nullptr, nullptr,
            [](xkCollGeomEntry*, int, void* user) {
                ++*static_cast<int*>(user);
                return 0;
            },
            nullptr, &faces, 0x1u, 0x1u);
        return faces;
    };
    EXPECT_EQ(count(0x0u), 0);
    EXPECT_GT(count(0x3u), 0);
}

TEST_F(CollGeom, SceneLumpLosesItsGeometryWithIt)
{
    TestMesh box = XK::xk_TestMesh_Box({0, 0, 0}, {10, 10, 10}, 12);
    auto* holder = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "holder");
    XK::Lump_AttachAsLastChild(XK::xk_TestMesh_MakeLump(&box, "box"), holder);
    // The lump owns the geometry from here; a GeomPtr beside it would free it a second time. The
    // holder is not under the fixture's root, so this test deletes it itself while the hooks are
    // installed.
    holder->collisionData = xk_CollGeom_Build(holder);
    holder->flags |= XK::XK_LUMP_FLAG_HAS_COLLISION;
    delete holder; // the free hook releases the geometry (the sanitizer build sees a leak otherwise)
    SUCCEED();
}

} // namespace
