/*
 * Checks how resource names turn into files under a root folder and how their contents are read.
 * The fixture points the process-wide root at a fresh temporary folder and restores it afterwards.
 * Packed names carry no extension and lead to a password-protected zip, while plain names are used
 * as written. Names that would leave the root are refused.
 */
#include <gtest/gtest.h>

#include "engine/res/Resources.h"
#include "engine/res/TestTempDir.h"

using engine::Resources;
using engine::Zip;
using testsupport::TestTempDir;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be read before SetRoot replaces it, since TearDown restores this value.
        saved_ = Resources::Root();
        Resources::SetRoot(dir_.path());
    }
    void TearDown() override { Resources::SetRoot(saved_); }
    TestTempDir dir_{"res"};
    std::filesystem::path saved_;
};

}  // namespace

TEST_F(ResourcesTest, ResolvesPackedAndPlainFiles) {
    std::filesystem::create_directories(dir_ / "Data/Stage/Item");
    std::filesystem::create_directories(dir_ / "Table");
    // The zips are built directly with Zip, so this test does not depend on the packer.
    ASSERT_TRUE(Zip::WriteFile(dir_ / "Data/Stage/12.zip", {{"12.txt", "{\"limit_Move\":9}", true}}, "pw"));
    ASSERT_TRUE(
        Zip::WriteFile(dir_ / "Data/Stage/Item/MysteryData.zip", {{"MysteryData.txt", "{}", true}}, "pw"));
    ASSERT_TRUE(Zip::WriteFile(dir_ / "Table/Text.zip", {{"Text.txt", "1|Hello", true}}, "pw"));
    TestTempDir::Write(dir_ / "sprites/candy_red.svg", "<svg/>");

    EXPECT_EQ(*Resources::ResolvePacked("Data/Stage/12"), dir_ / "Data/Stage/12.zip");
    EXPECT_FALSE(Resources::ResolvePacked("Data/Stage/13").has_value());
    // Data/Stage exists as a folder, but a packed name has to lead to a zip file.
    EXPECT_FALSE(Resources::ResolvePacked("Data/Stage").has_value());  // a folder

    auto stage = Resources::ReadPacked("Data/Stage/12", "pw");
    ASSERT_TRUE(stage) << stage.message;
    EXPECT_EQ(*stage.data, "{\"limit_Move\":9}");
    EXPECT_EQ(*Resources::ReadPacked("Data/Stage/Item/MysteryData", "pw").data, "{}");
    EXPECT_EQ(*Resources::ReadPacked("Table/Text", "pw").data, "1|Hello");
    EXPECT_FALSE(Resources::ReadPacked("Table/Text", "wrong"));

    auto missing = Resources::ReadPacked("Table/NoSuchTable", "pw");
    EXPECT_FALSE(missing);
    // A missing file has its own error code, which lets a caller tell it from a wrong password.
    EXPECT_EQ(missing.error, Zip::Error::MissingFile);

    auto raw = Resources::LoadPackedBytes("Data/Stage/12");
    ASSERT_TRUE(raw.has_value());
    // LoadPackedBytes returns the archive still packed: zip data starts with "PK", and the text
    // appears once the bytes go through Zip with the password.
    EXPECT_EQ(raw->at(0), 'P');
    EXPECT_EQ(*Zip::ReadFirstEntry(std::span<const uint8_t>(*raw), "pw").data, "{\"limit_Move\":9}");

    EXPECT_EQ(*Resources::ReadFile("sprites/candy_red.svg"), "<svg/>");
    EXPECT_FALSE(Resources::ReadFile("sprites/none.svg").has_value());
    EXPECT_EQ(*Resources::ResolveFile("sprites/candy_red.svg"), dir_ / "sprites/candy_red.svg");
}

TEST_F(ResourcesTest, RefusesPathsOutsideTheRoot) {
    // The file really exists beside the root, so the failed read below comes from the path check
    // and not from a missing file.
    TestTempDir::Write(dir_.path().parent_path() / (dir_.path().filename().string() + "-outside.txt"), "x");
    EXPECT_FALSE(Resources::IsSafePath(""));
    EXPECT_FALSE(Resources::IsSafePath("/etc/passwd"));
    EXPECT_FALSE(Resources::IsSafePath("../x"));
    // Starting inside the root is not enough: the first ".." cancels Data and the second climbs
    // out.
    EXPECT_FALSE(Resources::IsSafePath("Data/../../x"));
    EXPECT_TRUE(Resources::IsSafePath("Data/Stage/12"));
    EXPECT_FALSE(Resources::ReadFile("../" + dir_.path().filename().string() + "-outside.txt").has_value());
    EXPECT_FALSE(Resources::ReadFile("/etc/hostname").has_value());
    // It lies outside the temporary folder, so the folder's destructor would not remove it.
    std::filesystem::remove(dir_.path().parent_path() / (dir_.path().filename().string() + "-outside.txt"));
}

TEST(ResourcesDefault, DefaultRootIsNextToTheExecutable) {
    EXPECT_EQ(Resources::DefaultRoot(), Resources::ExecutableDir() / "resources");
    EXPECT_FALSE(Resources::ExecutableDir().empty());
}
