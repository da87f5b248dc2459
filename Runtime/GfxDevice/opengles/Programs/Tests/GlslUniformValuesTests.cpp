/*
 * Follows a uniform value from the caller's floats to the GL call. The cache tests write straight
 * into a GlslUniformCache or a constant buffer list and look at the stored words, serials and
 * dirty flag. The device tests build a program on the fake GL, hand it a value buffer through
 * SetShaders and then call SetBuiltinPerDrawConstants, which sends what is due. The fake's log is
 * cleared just before the call under test, so the calls counted afterwards belong to that one
 * draw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/opengles/GLConstantBufferList.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslUniformValues.h"
#include "Runtime/GfxDevice/opengles/Tests/GfxDeviceGLESTestSupport.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

// Uniform values on the fake GL: what the cache stores and marks, what a draw
// sends to each variant, and when the built-in matrices go out.
namespace
{
// Gives the position in the value list, which the cache and the value buffer use as their key; it
// is not a GL location. The result is -1 for an unknown name.
int32_t ValueIndexOf(const GpuProgramParameters& parameters, const char* name)
{
    const int32_t id = FastPropertyName(name).index;
    for (size_t i = 0; i < parameters.GetValues().size(); ++i)
        if (parameters.GetValues()[i].nameID == id)
            return static_cast<int32_t>(i);
    return -1;
}

// Writes a value buffer in the engine's layout: loose values, one closed
// section per constant buffer, no textures, no buffers, no samplers.
class ValueBufferWriter
{
public:
    // The head word holds the count in its upper 16 bits and the index in its lower 16, so count 1
    // and index 2 give 0x00010002. The index must be a found one: -1 would set all 32 bits and
    // swallow the count.
    void Value(int32_t index, std::initializer_list<float> elements, uint32_t count)
    {
        Word((count << 16) | static_cast<uint32_t>(index));
        for (float element : elements)
            Float(element);
    }
    // Appends the closing words, so it is called once per writer, after the last value. The number
    // given has to match the program's constant buffers, or a reader would take the words that
    // follow for a missing section. The result refers to the writer's own bytes and ends with the
    // writer.
    const std::vector<uint8_t>& Finish(size_t constantBuffers)
    {
        Word(kGpuValueSectionEnd);
        for (size_t i = 0; i < constantBuffers; ++i)
            Word(kGpuValueSectionEnd);
        Word(0);
        Word(kGpuBufferSectionEnd);
        Word(0);
        return bytes;
    }
    void Word(uint32_t word)
    {
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&word);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    void Float(float value)
    {
        // The bits are carried over unchanged: 1.0f is stored as 0x3F800000, not as the integer 1.
        uint32_t word = 0;
        std::memcpy(&word, &value, 4);
        Word(word);
    }

private:
    std::vector<uint8_t> bytes;
};

class GlslUniformCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeShaderPropertyNames(); }
    // Points into the vector. A braced list passed straight in lives until the end of the calling
    // statement, which is long enough for a write.
    const uint8_t* Bytes(const std::vector<float>& values) { return reinterpret_cast<const uint8_t*>(values.data()); }
};

TEST_F(GlslUniformCacheTest, StoresOnlyChangesAndCopiesLongValuesAlways)
{
    GpuProgramParameters parameters;
    parameters.AddVectorParam("_Scalar", 1, 0, kGlslValueTypeFloat, 1, -1, -1, nullptr);
    parameters.AddVectorParam("_Long", 2, 17, kGlslValueTypeFloat, 1, -1, -1, nullptr);
    parameters.ComputeValueBufferSize();
    GlslUniformCache cache;
    cache.Build(parameters);
    const uint32_t scalar = static_cast<uint32_t>(ValueIndexOf(parameters, "_Scalar"));
    const uint32_t longer = static_cast<uint32_t>(ValueIndexOf(parameters, "_Long"));
    EXPECT_EQ(*cache.GetWords(scalar), GlslUniformCache::kUnsetWord);

    const std::vector<float> one = {1.0f};
    EXPECT_TRUE(cache.Write(parameters, scalar, 1, Bytes(one), 5)) << "the first set after creation always changes";
    EXPECT_FALSE(cache.Write(parameters, scalar, 1, Bytes(one), 6));
    // The equal write with serial 6 left 5 in place, so the serial tells when the value last
    // changed, not when it was last set.
    EXPECT_EQ(cache.GetEntries()[scalar].serial, 5u);

    const std::vector<float> seventeen(17, 2.0f);
    EXPECT_TRUE(cache.Write(parameters, longer, 17, Bytes(seventeen), 7));
    EXPECT_TRUE(cache.Write(parameters, longer, 17, Bytes(seventeen), 8)) << "17 words are not compared";
    // A long value counts as changed even when it is equal, so its serial moves from 7 to 8.
    EXPECT_EQ(cache.GetEntries()[longer].serial, 8u);
    // A count past the declared size never writes past the entry.
    const std::vector<float> tooMany(40, 3.0f);
    EXPECT_TRUE(cache.Write(parameters, longer, 40, Bytes(tooMany), 9));
    // One word for _Scalar and 17 for _Long make 18, and the write with a count of 40 does not
    // enlarge that.
    EXPECT_EQ(cache.GetWordCount(), 18u);
    EXPECT_FALSE(cache.Write(parameters, 99, 1, Bytes(one), 10));
}

TEST_F(GlslUniformCacheTest, PacksIntegersByTruncationAndThreeByThreeFromTheUpperLeft)
{
    GpuProgramParameters parameters;
    parameters.AddVectorParam("_Int", 1, 0, kGlslValueTypeInt, 1, -1, -1, nullptr);
    parameters.AddVectorParam("_UInt", 2, 0, kGlslValueTypeUInt, 1, -1, -1, nullptr);
    parameters.AddVectorParam("_IVec3", 3, 0, kGlslValueTypeInt, 3, -1, -1, nullptr);
    parameters.AddMatrixParam("_Rot", 4, 0, kGlslValueTypeFloat, 3, 3, -1, -1, nullptr);
    parameters.AddMatrixParam("_Other", 5, 0, kGlslValueTypeFloat, 2, 3, -1, -1, nullptr);
    parameters.ComputeValueBufferSize();
    GlslUniformCache cache;
    cache.Build(parameters);

    const std::vector<float> scalar = {2.7f};
    cache.Write(parameters, static_cast<uint32_t>(ValueIndexOf(parameters, "_Int")), 1, Bytes(scalar), 1);
    // The fraction is cut off; rounding would give 3.
    EXPECT_EQ(static_cast<int32_t>(*cache.GetWords(static_cast<uint32_t>(ValueIndexOf(parameters, "_Int")))), 2);
    const std::vector<float> negative = {-3.5f};
    cache.Write(parameters, static_cast<uint32_t>(ValueIndexOf(parameters, "_UInt")), 1, Bytes(negative), 1);
    // Converting a float to an unsigned type is undefined in C++ when the truncated value is
    // negative, so the packing has to catch -3.5 itself.
    EXPECT_EQ(*cache.GetWords(static_cast<uint32_t>(ValueIndexOf(parameters, "_UInt"))), 0u) << "saturates instead of wrapping";
    // Cutting goes toward zero, so -1.9 becomes -1 and not -2. The fourth float has no place in a
    // three-component value.
    const std::vector<float> vector = {-1.9f, 4.2f, 8.0f, 99.0f};
    const uint32_t ivec = static_cast<uint32_t>(ValueIndexOf(parameters, "_IVec3"));
    cache.Write(parameters, ivec, 1, Bytes(vector), 1);
    const int32_t* ints = reinterpret_cast<const int32_t*>(cache.GetWords(ivec));
    EXPECT_EQ(ints[0], -1);
    EXPECT_EQ(ints[1], 4);
    EXPECT_EQ(ints[2], 8);

    // Numbering the elements shows which ones are picked: the fourth of each column (3, 7, 11) and
    // the whole last column are left out, and the remaining nine are packed without gaps.
    std::vector<float> matrix(16);
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
    const uint32_t rot = static_cast<uint32_t>(ValueIndexOf(parameters, "_Rot"));
    EXPECT_TRUE(cache.Write(parameters, rot, 1, Bytes(matrix), 1));
    const float* words = reinterpret_cast<const float*>(cache.GetWords(rot));
    const float expected[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(words[i], expected[i]) << i;
    EXPECT_FALSE(cache.Write(parameters, static_cast<uint32_t>(ValueIndexOf(parameters, "_Other")), 1, Bytes(matrix), 2))
        << "other shapes are kept out";
}

TEST_F(GlslUniformCacheTest, ConstantBufferMembersTakeTheirBlockSlots)
{
    GLConstantBufferList list;
    const int index = list.FindOrCreate(GLConstantBufferList::MakeKey(7, 128), nullptr, 128);
    // The second field is the byte offset in the block and the third the array size. The three
    // members lie back to back: the scalars fill bytes 0 to 47, the 3x3 bytes 48 to 95, and the
    // two integers start at 96.
    const GpuProgramParameters::ValueParameter scalars{0, 0, 3, kGlslValueTypeFloat, 1, 1, 0};
    WriteGlslConstantBufferValue(list, index, scalars, 3, Bytes({1.0f, 2.0f, 3.0f}));
    const GpuProgramParameters::ValueParameter rotation{0, 48, 0, kGlslValueTypeFloat, 3, 3, 1};
    std::vector<float> matrix(16);
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i + 1);
    WriteGlslConstantBufferValue(list, index, rotation, 1, Bytes(matrix));
    const GpuProgramParameters::ValueParameter integer{0, 96, 0, kGlslValueTypeInt, 1, 2, 0};
    WriteGlslConstantBufferValue(list, index, integer, 1, Bytes({2.7f, -1.2f, 0.0f, 0.0f}));

    const float* floats = reinterpret_cast<const float*>(list.GetRecord(index).data);
    const float scalarArray[12] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(floats[i], scalarArray[i]) << "a scalar array of 3 fills 48 bytes, " << i;
    // A 3x3 takes three 16-byte columns, as uniform blocks lay it out.
    const float columns[12] = {1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0};
    // Byte 48 is float 12. The source elements 4, 8 and 12 are dropped, and the last slot of each
    // column reads 0.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(floats[12 + i], columns[i]) << i;
    // The same memory read as integers: byte 96 is word 24. Both components are cut toward zero,
    // 2.7 to 2 and -1.2 to -1.
    const int32_t* ints = reinterpret_cast<const int32_t*>(list.GetRecord(index).data);
    EXPECT_EQ(ints[24], 2);
    EXPECT_EQ(ints[25], -1);
    EXPECT_TRUE(list.GetRecord(index).dirty);
}

// A device and a GLSL program on the fake, whose driver reports the uniforms.
class GlslUniformDeviceTest : public GfxDeviceGLESFakeTest
{
    // Held as members so that both overrides last for the fixture's whole life.
    Seam<GLProgramServices>::ScopedOverride m_GLProgramServicesSeam;
    Seam<GlslProgramDeviceServices>::ScopedOverride m_GlslProgramDeviceServicesSeam;

protected:
    GlslUniformDeviceTest()
    {
        InitializeShaderPropertyNames();
        // Filled in before a program is built, because the program learns its uniforms from the
        // driver. LocationOf repeats these names in the same order, so the two lists have to
        // change together.
        fake->profile.uniforms = {{"_Tint", GL_FLOAT_VEC4, 1},
                                  {"_Count", GL_INT, 1},
                                  {"_Rot", GL_FLOAT_MAT3, 1},
                                  {"velto_ObjectToWorld", GL_FLOAT_MAT4, 1},
                                  {"velto_WorldToObject", GL_FLOAT_MAT4, 1},
                                  {"velto_MatrixV", GL_FLOAT_MAT4, 1},
                                  {"velto_MatrixInvV", GL_FLOAT_MAT4, 1},
                                  {"glstate_matrix_projection", GL_FLOAT_MAT4, 1},
                                  {"velto_MatrixVP", GL_FLOAT_MAT4, 1}};
        InstallGlslGpuPrograms();
    }
    ~GlslUniformDeviceTest() override
    {
        SetGpuProgramFactory(kGpuProgramBackendGLES, m_SavedFactory);
    }

    // The caller owns the returned program. The parameters left in the record are freed here,
    // since the tests read them from the program itself.
    std::unique_ptr<GlslGpuProgramGLES> Build(const std::string& text)
    {
        GpuProgramCreationRecord record;
        record.shaderName = "Uniforms";
        auto program = std::make_unique<GlslGpuProgramGLES>(device->GetApi(), core::string(text.c_str()), record);
        delete record.outParameters;
        return program;
    }
    // The program takes slot 1 alone, although its text holds both stages. The values are often a
    // temporary that ends with the calling statement, so the device has to be done with them when
    // this returns.
    void SetShaders(GlslGpuProgramGLES& program, const std::vector<uint8_t>& values)
    {
        GpuProgram* programs[6] = {nullptr, &program, nullptr, nullptr, nullptr, nullptr};
        GpuProgramParameters* parameters[6] = {};
        const uint8_t* buffers[6] = {nullptr, values.data(), nullptr, nullptr, nullptr, nullptr};
        device->SetShadersThreadable(programs, parameters, buffers);
    }
    std::vector<uint8_t> Values(GlslGpuProgramGLES& program, float tint, float count)
    {
        ValueBufferWriter writer;
        writer.Value(ValueIndexOf(program.GetParameters(), "_Tint"), {tint, tint, tint, 1.0f}, 1);
        writer.Value(ValueIndexOf(program.GetParameters(), "_Count"), {count}, 1);
        return writer.Finish(program.GetParameters().GetConstantBuffers().size());
    }
    // The locations the last draw sent values to, by call name.
    std::vector<int> SentLocations(const char* call)
    {
        std::vector<int> locations;
        // The first argument of a glUniform call is the location. The order of the calls is kept,
        // so comparing whole lists checks the order too.
        for (const fakegl::Call& entry : fake->CallsOf(call))
            locations.push_back(static_cast<int>(entry.args[0]));
        return locations;
    }
    // The fake numbers locations from 10 in the order of the profile: _Tint is 10, _Count 11 and
    // velto_MatrixVP 18.
    static int LocationOf(const char* uniform)
    {
        const char* names[] = {"_Tint", "_Count", "_Rot", "velto_ObjectToWorld", "velto_WorldToObject", "velto_MatrixV",
                               "velto_MatrixInvV", "glstate_matrix_projection", "velto_MatrixVP"};
        for (int i = 0; i < 9; ++i)
            if (std::string(names[i]) == uniform)
                return 10 + i;
        return -1;
    }

    // Member initialisers run before the constructor body, so this holds the factory that was in
    // place before InstallGlslGpuPrograms; the destructor puts it back.
    GpuProgramFactory m_SavedFactory = GetGpuProgramFactory(kGpuProgramBackendGLES);
};

// The fake reports uniforms from its profile, so the stage bodies need not be real GLSL.
const char kUniformProgramText[] = "#ifdef VERTEX\nv\n#endif\n#ifdef FRAGMENT\nf\n#endif\n";

// Three rounds on one program: the first sends both values, the second sets equal ones and sends
// nothing, and the third changes the count from 3 to 4 and sends that alone.
TEST_F(GlslUniformDeviceTest, AValueSetTwiceIsSentOnce)
{
    auto program = Build(kUniformProgramText);
    ASSERT_TRUE(program->IsSupported());
    SetShaders(*program, Values(*program, 0.5f, 3.0f));
    fake->ClearLog();
    device->SetBuiltinPerDrawConstants();
    EXPECT_EQ(SentLocations("glUniform4fv"), std::vector<int>{LocationOf("_Tint")});
    EXPECT_EQ(SentLocations("glUniform1iv"), std::vector<int>{LocationOf("_Count")});

    SetShaders(*program, Values(*program, 0.5f, 3.0f));
    fake->ClearLog();
    device->SetBuiltinPerDrawConstants();
    EXPECT_EQ(fake->Count("glUniform4fv"), 0);
    EXPECT_EQ(fake->Count("glUniform1iv"), 0);

    SetShaders(*program, Values(*program, 0.5f, 4.0f));
    fake->ClearLog();
    device->SetBuiltinPerDrawConstants();
    EXPECT_EQ(fake->Count("glUniform4fv"), 0);
    EXPECT_EQ(SentLocations("glUniform1iv"), std::vector<int>{LocationOf("_Count")});
}

TEST_F(GlslUniformDeviceTest, AThreeByThreeGlobalReachesTheProgram)
{
    auto program = Build(kUniformProgramText);
    ValueBufferWriter writer;
    std::vector<float> matrix(16, 0.0f);
    // A 3x3 value still travels as sixteen floats, four to a column.
    writer.Value(ValueIndexOf(program->GetParameters(), "_Rot"),
                 {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1}, 1);
    SetShaders(*program, writer.Finish(0));
    fake->ClearLog();
    device->SetBuiltinPerDrawConstants();
    const std::vector<fakegl::Call> calls = fake->CallsOf("glUniformMatrix3fv");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(static_cast<int>(calls[0].args[0]), LocationOf("_Rot"));
    EXPECT_EQ(calls[0].args[1], 1.0) << "count in matrices";
    EXPECT_EQ(calls[0].args[2], 0.0) << "not transposed";
}

TEST_F(GlslUniformDeviceTest, BuiltinMatricesGoOutOnlyOnTheirChanges)
{
    auto program = Build(kUniformProgramText);
    SetShaders(*program, Values(*program, 1.0f, 1.0f));
    device->SetViewMatrix(Matrix4x4f::identity);
    device->SetBuiltinPerDrawConstants();
    fake->ClearLog();
    device->SetBuiltinPerDrawConstants();
    EXPECT_EQ(fake->Count("glUniformMatrix4fv"), 0);

    // Element 12 is the x translation in column-major storage.
    Matrix4x4f moved = Matrix4x4f::identity;
    moved.m_Data[12] = 2.0f;
    struct
    {
        const char* change;
        std::vector<const char*> sent;
    } const cases[] = {
        {"view", {"velto_MatrixV", "velto_MatrixInvV", "velto_MatrixVP"}},
        {"projection", {"glstate_matrix_projection", "velto_MatrixVP"}},
        {"world", {"velto_ObjectToWorld", "velto_WorldToObject"}},
    };
    // The cases share one device, so the draw that ends a case leaves nothing pending for the
    // next. The lists are in location order: a view change sends 15, 16 and 18, a projection
    // change 17 and 18, a world change 13 and 14.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        const std::string change = c.change;
        if (change == "world")
            device->SetWorldMatrix(moved);
        else if (change == "view")
            device->SetViewMatrix(moved);
        else
            device->SetProjectionMatrix(moved);
        fake->ClearLog();
        device->SetBuiltinPerDrawConstants();
        std::vector<int> expected;
        for (const char* name : c.sent)
            expected.push_back(LocationOf(name));
        EXPECT_EQ(SentLocations("glUniformMatrix4fv"), expected);
        fake->ClearLog();
        device->SetBuiltinPerDrawConstants();
        EXPECT_EQ(fake->Count("glUniformMatrix4fv"), 0);
    }
}

TEST_F(GlslUniformDeviceTest, EachVariantGetsWhatChangedSinceItsOwnUpload)
{
    // Two placeholders are passed over; the third makes per-size variants.
    const std::string text = "#define A VELTO_RUNTIME_INSTANCING_ARRAY_SIZE\n#define B VELTO_RUNTIME_INSTANCING_ARRAY_SIZE\n"
                             "#ifdef VERTEX\nuniform vec4 x[VELTO_RUNTIME_INSTANCING_ARRAY_SIZE];\n#endif\n#ifdef FRAGMENT\nf\n#endif\n";
    auto program = Build(text);
    ASSERT_TRUE(program->HasPristineSources());
    // Counts the tint and the count uploads and leaves the matrices out.
    auto valueUploads = [&] { return fake->Count("glUniform4fv") + fake->Count("glUniform1iv"); };

    SetShaders(*program, Values(*program, 1.0f, 1.0f));
    device->SetBuiltinPerDrawConstants();
    // The tint changes to 2 before the size does, so the first variant is not drawn with it and
    // still holds tint 1 and count 1.
    SetShaders(*program, Values(*program, 2.0f, 1.0f));
    device->SetInstanceArraySize(2);
    fake->ClearLog();
    device->SetBuiltinPerDrawConstants();
    EXPECT_EQ(program->GetVariants().size(), 2u);
    EXPECT_EQ(valueUploads(), 2) << "a new variant receives every value";

    // The size goes back to 0, and the first variant, last sent 1 and 1, now needs tint 2 and
    // count 5.
    SetShaders(*program, Values(*program, 2.0f, 5.0f));
    device->SetInstanceArraySize(0);
    fake->ClearLog();
    device->SetBuiltinPerDrawConstants();
    EXPECT_EQ(valueUploads(), 2) << "the first variant missed the tint and the count";
    // The second variant already received tint 2 with its first draw, so the count is the one
    // value it lacks.
    device->SetInstanceArraySize(2);
    fake->ClearLog();
    device->SetBuiltinPerDrawConstants();
    EXPECT_EQ(SentLocations("glUniform1iv"), std::vector<int>{LocationOf("_Count")});
    EXPECT_EQ(fake->Count("glUniform4fv"), 0);
}
} // namespace
