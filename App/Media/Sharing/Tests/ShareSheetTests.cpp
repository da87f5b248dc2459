/*
 * Fills share sheets through their chained setters, shares them and compares the single line that
 * ShareDouble writes for each native call. Files come from the temporary cache folder, which SetUp
 * empties, and texture tests read the written image files back. Results take the opposite path: a
 * test calls OnShareCompleted on the persistent ShareResultHelper, which passes the parsed message
 * to the pending handler. That helper outlives a test, so SetUp clears its handler.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "App/Media/Recording/Tests/RecordingTestSupport.h"
#include "App/Media/Sharing/NativeSharingBridge.h"
#include "App/Media/Sharing/ShareSheet.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/Texture.h"

namespace recordingtest
{
namespace sharesheettests
{
namespace fs = std::filesystem;
using managed::Ref;
using Sharing::ShareSheet;
using Strings = std::vector<std::string>;

// Stands for the native share sheet: writes down each share.
Strings s_Shares;
// Keeps just the file names, since the cache folder differs between machines. It reads
// paths[count] even when count is 0, so a share without files must still pass a list holding the
// closing null.
void ShareDouble(const char* const* paths, int32_t count, const char* subject, const char* text, const char* link)
{
    std::string line = "files [";
    for (int32_t i = 0; i < count; ++i)
        line.append(i > 0 ? "," : "").append(fs::path(paths[i]).filename().string());
    line += paths[count] == nullptr ? "]" : "] not null-ended";
    s_Shares.push_back(line + " subject '" + subject + "' text '" + text + "' link '" + link + "'");
}
// The seam is given a pointer to this object, so it must live as long as the tests do.
constexpr Sharing::NativeShareSheetEntries kShareDouble = {&ShareDouble};

Strings s_Results;
Ref<Sharing::ShareResultHandler> Handler(const char* name)
{
    return Sharing::ShareResultHandler::Create(
        [name](int32_t result, managed::String* target)
        {
            s_Results.push_back(std::string(name) + " " + std::to_string(result) + " " +
                                (target == nullptr ? "null" : std::string(managed::String::ToUTF8(target).c_str())));
        });
}

Ref<managed::String> Text(const char* text)
{
    return managed::String::Create(text);
}

// The result is copied into the returned string before the temporary UTF-8 text is destroyed.
std::string CacheFolder()
{
    return managed::String::ToUTF8(VeltoEngine::Application::get_temporaryCachePath().Get()).c_str();
}

Ref<VeltoEngine::Texture2D> MakeTexture(bool readable)
{
    Ref<VeltoEngine::Texture2D> texture = managed::New<VeltoEngine::Texture2D>();
    texture->ConstructWithFormat(4, 2, VeltoEngine::TextureFormat::RGBA32, false);
    // The second argument gives up the readable copy of the pixels, so MakeTexture(false) yields a
    // texture that cannot be encoded directly.
    texture->ApplyFull(false, !readable);
    return texture;
}

// Bytes the file does not supply stay zero, so a missing or short file fails the comparison with
// an image signature.
std::string Head(const fs::path& path, size_t count)
{
    std::ifstream file(path, std::ios::binary);
    std::string bytes(count, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes;
}

class ShareSheetTest : public RecordingTest
{
protected:
    Seam<Sharing::NativeShareSheetEntries>::ScopedOverride m_NativeShareSheetEntriesSeam;
    void SetUp() override
    {
        RecordingTest::SetUp();
        m_NativeShareSheetEntriesSeam.Install(&kShareDouble);
        s_Shares.clear();
        s_Results.clear();
        // An image left by an earlier test could otherwise pass for one written by this test. The
        // folder is made again because tests also write into it directly.
        fs::remove_all(CacheFolder());
        fs::create_directories(CacheFolder());
        // A handler left pending by an earlier test is told nothing here.
        if (Ref<Sharing::ShareResultHelper> helper = Sharing::ShareResultHelper::get_Instance())
            helper->pendingHandler = nullptr;
    }

    static Ref<ShareSheet> Sheet()
    {
        Ref<ShareSheet> sheet = managed::New<ShareSheet>();
        sheet->Construct();
        return sheet;
    }
};

// Without files the text and the link are passed separately. With files the link moves into the
// text and the link argument stays empty, as the last four rows show.
TEST_F(ShareSheetTest, TheLinkAndTheCombinedTextFollowTheirRules)
{
    const std::string existing = (fs::path(CacheFolder()) / "clip.mov").string();
    std::ofstream(existing) << "movie";
    struct Case
    {
        const char* text;
        const char* url;
        bool withFile;
        const char* expected;
    };
    const Case kCases[] = {
        {"", "", false, "files [] subject 'Hello' text '' link ''"},
        {"Look", "example.org/a", false, "files [] subject 'Hello' text 'Look' link 'https://example.org/a'"},
        {"Look", "ftp://example.org", false, "files [] subject 'Hello' text 'Look' link 'ftp://example.org'"},
        {"Look", "", true, "files [clip.mov] subject 'Hello' text 'Look' link ''"},
        {"See HTTPS://Example.org/A now", "https://example.org/a", true,
         "files [clip.mov] subject 'Hello' text 'See HTTPS://Example.org/A now' link ''"},
        {"", "example.org", true, "files [clip.mov] subject 'Hello' text 'https://example.org' link ''"},
        {"Look", "example.org", true, "files [clip.mov] subject 'Hello' text 'Look https://example.org' link ''"},
    };
    for (const Case& c : kCases)
    {
        s_Shares.clear();
        Ref<ShareSheet> sheet = Sheet()->SetSubject(Text("Hello").Get())->SetText(Text(c.text).Get())->SetUrl(Text(c.url).Get());
        if (c.withFile)
            sheet->AddFile(Text(existing.c_str()).Get(), nullptr);
        sheet->Share();
        EXPECT_EQ(s_Shares, Strings{c.expected}) << c.text << " / " << c.url;
    }
}

// A title does not count as something to share, while a subject does. The null text is stored as
// empty and so does not count either.
TEST_F(ShareSheetTest, NothingToShareWarnsAndOpensNothingButASubjectAloneOpensTheDialog)
{
    LogCapture log;
    Sheet()->SetTitle(Text("Title only").Get())->SetText(nullptr)->Share();
    EXPECT_TRUE(s_Shares.empty());
    EXPECT_EQ(log.messages, Strings{"ShareSheet: nothing to share."});
    Sheet()->SetSubject(Text("Only a subject").Get())->Share();
    EXPECT_EQ(s_Shares, Strings{"files [] subject 'Only a subject' text '' link ''"});
}

TEST_F(ShareSheetTest, MissingFilesAndTexturesAreLoggedAndSkipped)
{
    LogCapture log;
    Ref<ShareSheet> sheet = Sheet();
    sheet->AddFile(Text("/no/such/file.png").Get(), Text("image/png").Get());
    // The casts choose between the two AddFile overloads, because a bare null would fit both. A
    // null path is logged like a missing file, with nothing after the message's colon.
    sheet->AddFile(static_cast<managed::String*>(nullptr), nullptr);
    sheet->AddFile(static_cast<VeltoEngine::Texture2D*>(nullptr), Text("photo").Get());
    EXPECT_EQ(sheet->files->GetCount(), 0);
    EXPECT_EQ(log.errors, (Strings{"ShareSheet: file does not exist: /no/such/file.png", "ShareSheet: file does not exist: ",
                                   "ShareSheet: the texture does not exist."}));
}

// The name decides the format: "photo" becomes photo.png, "Shot.PNG" keeps its spelling,
// "Shot.JPG" is written as JPEG, and a null name becomes image.png. The paths and media types are
// two lists that must stay in step, so both are compared at the same index.
TEST_F(ShareSheetTest, TexturesAreWrittenIntoTheCacheAsPngOrJpegByTheirName)
{
    Ref<ShareSheet> sheet = Sheet();
    Ref<VeltoEngine::Texture2D> texture = MakeTexture(true);
    sheet->AddFile(texture.Get(), Text("photo").Get());
    sheet->AddFile(texture.Get(), Text("Shot.PNG").Get());
    sheet->AddFile(texture.Get(), Text("Shot.JPG").Get());
    sheet->AddFile(texture.Get(), nullptr);
    ASSERT_EQ(sheet->files->GetCount(), 4);
    const fs::path cache = CacheFolder();
    const char* const kNames[] = {"photo.png", "Shot.PNG", "Shot.JPG", "image.png"};
    const char* const kTypes[] = {"image/png", "image/png", "image/jpeg", "image/png"};
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(managed::String::ToUTF8(sheet->files->GetItem(i).Get()), (cache / kNames[i]).string().c_str());
        EXPECT_EQ(managed::String::ToUTF8(sheet->mimeTypes->GetItem(i).Get()), kTypes[i]);
    }
    // The first bytes show that the encoding itself followed the name and not just the extension
    // and media type: 89 P N G for PNG, FF D8 for JPEG.
    EXPECT_EQ(Head(cache / "photo.png", 4), "\x89PNG");
    EXPECT_EQ(Head(cache / "Shot.JPG", 2), "\xFF\xD8");
}

TEST_F(ShareSheetTest, AnUnreadableTextureGoesThroughTheCopyWithOneWarning)
{
    LogCapture log;
    Ref<ShareSheet> sheet = Sheet();
    Ref<VeltoEngine::Texture2D> texture = MakeTexture(false);
    // RaisedClass returns an empty text when nothing is raised. The result is kept until after the
    // log is compared, so a failure shows both.
    const std::string raised = RaisedClass([&] { sheet->AddFile(texture.Get(), Text("hidden").Get()); });
    EXPECT_EQ(log.messages, Strings{"ShareSheet: the texture's pixels cannot be read; encoding a copy."});
    EXPECT_EQ(raised, "");
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(sheet->files->GetCount(), 1);
    EXPECT_EQ(Head(fs::path(CacheFolder()) / "hidden.png", 4), "\x89PNG") << "the copy was encoded";
}

// The helper holds one pending handler, so the second Share replaces the first, which is told 0
// and null right away. In a message the first character is the result and the rest the target:
// "1abc" gives 1 and "abc", "2" gives 2 and null, and an empty message gives 0 and null.
TEST_F(ShareSheetTest, ASecondShareTellsTheFirstHandlerZeroAndTheResultTextIsParsed)
{
    Sheet()->SetSubject(Text("one").Get())->SetResultHandler(Handler("first").Get())->Share();
    Sheet()->SetSubject(Text("two").Get())->SetResultHandler(Handler("second").Get())->Share();
    EXPECT_EQ(s_Results, Strings{"first 0 null"});
    Ref<Sharing::ShareResultHelper> helper = Sharing::ShareResultHelper::get_Instance();
    EXPECT_EQ(managed::String::ToUTF8(helper->get_gameObject()->get_name().Get()), "ShareResultHelper");
    helper->OnShareCompleted(Text("1abc").Get());
    // The handler was released by the previous message, so this one must leave s_Results
    // unchanged.
    helper->OnShareCompleted(Text("1again").Get()); // nobody pending
    EXPECT_EQ(s_Results, (Strings{"first 0 null", "second 1 abc"}));
    for (const char* message : {"2", ""})
    {
        s_Results.clear();
        // A handler serves one message, so each round needs a new Share before the next message is
        // sent.
        Sheet()->SetSubject(Text("three").Get())->SetResultHandler(Handler("third").Get())->Share();
        helper->OnShareCompleted(Text(message).Get());
        EXPECT_EQ(s_Results, Strings{std::string("third ") + (*message == '2' ? "2" : "0") + " null"});
    }
}
} // namespace sharesheettests
} // namespace recordingtest
