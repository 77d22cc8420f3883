// Where an installation keeps its files: beside a program that can write
// there, in the user's folders and the package's share folder otherwise.
#include "core/program_folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ovra;

namespace {

class ProgramFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config")));
        // The unpacked layout of the package: usr/bin and usr/share/ovraclient/docs.
        ASSERT_TRUE(QDir().mkpath(m_home.filePath("usr/share/ovraclient/docs")));
    }
    void TearDown() override
    {
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    // A program folder no one can write: one that is not there.
    QString installedBin() const { return m_home.filePath("usr/bin"); }

    QTemporaryDir m_home;
};

TEST_F(ProgramFolders, AWritableProgramFolderKeepsEverythingBesideIt)
{
    QTemporaryDir office;
    ASSERT_TRUE(QDir().mkpath(office.filePath("docs")));
    const QString dir = office.path() + u'/';
    EXPECT_EQ(folders::ExchangeBase(office.path()), dir);
    EXPECT_EQ(folders::HelpFolder(office.path()), office.filePath("docs") + u'/');
    EXPECT_EQ(folders::DefaultInstallSettingsFile(office.path()),
              office.filePath("ovraclient.ini"));
    EXPECT_FALSE(QFile::exists(m_home.filePath("config/ovraclient")));
}

TEST_F(ProgramFolders, AnInstalledProgramUsesTheUsersFoldersAndTheShareFolder)
{
    EXPECT_EQ(folders::ExchangeBase(installedBin()), m_home.filePath("data/ovraclient") + u'/');
    EXPECT_TRUE(QFileInfo(m_home.filePath("data/ovraclient")).isDir());
    EXPECT_EQ(folders::HelpFolder(installedBin()),
              m_home.filePath("usr/share/ovraclient/docs") + u'/');
}

TEST_F(ProgramFolders, TheUsersSettingsStartAsACopyOfTheTemplateAndStayTheirs)
{
    const QString templatePath = m_home.filePath("ovraclient.ini");
    QFile templateFile(templatePath);
    ASSERT_TRUE(templateFile.open(QIODevice::WriteOnly));
    templateFile.write("[ftp]\nhost=ftp.scheme.example\n");
    templateFile.close();

    const QString own = folders::DefaultInstallSettingsFile(installedBin(), templatePath);
    EXPECT_EQ(own, m_home.filePath("config/ovraclient/ovraclient.ini"));
    QFile copy(own);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("[ftp]\nhost=ftp.scheme.example\n"));
    EXPECT_EQ(copy.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    copy.close();

    // The user's changes are not overwritten by a later template.
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("[ftp]\nhost=own.example\n");
    copy.close();
    folders::DefaultInstallSettingsFile(installedBin(), templatePath);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("[ftp]\nhost=own.example\n"));
}

} // namespace
