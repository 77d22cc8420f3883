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
        // Windows names the user's folders in the environment.
        m_appData = qgetenv("APPDATA");
        m_localAppData = qgetenv("LOCALAPPDATA");
        qputenv("APPDATA", QFile::encodeName(QDir::toNativeSeparators(m_home.filePath("config"))));
        qputenv("LOCALAPPDATA",
                QFile::encodeName(QDir::toNativeSeparators(m_home.filePath("data"))));
        // The unpacked layout of the package: usr/bin and usr/share/ovraclient/docs.
        ASSERT_TRUE(QDir().mkpath(m_home.filePath("usr/share/ovraclient/docs")));
    }
    void TearDown() override
    {
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("APPDATA", m_appData);
        qputenv("LOCALAPPDATA", m_localAppData);
    }

    // A folder as the program names it: in the system's spelling, with the
    // system's separator at the end.
    static QString folder(const QString &path)
    {
        return QDir::toNativeSeparators(path) + QDir::separator();
    }

    // A program folder no one can write: one that is not there.
    QString installedBin() const { return m_home.filePath("usr/bin"); }

    QTemporaryDir m_home;
    QByteArray m_appData;
    QByteArray m_localAppData;
};

TEST_F(ProgramFolders, AWritableProgramFolderKeepsEverythingBesideIt)
{
    QTemporaryDir office;
    ASSERT_TRUE(QDir().mkpath(office.filePath("docs")));
    // The program folder as given, a separator added.
    const QString dir = office.path() + QDir::separator();
    EXPECT_EQ(folders::ExchangeBase(office.path()), dir);
    EXPECT_EQ(folders::HelpFolder(office.path()), folder(office.filePath("docs")));
    EXPECT_EQ(folders::DefaultInstallSettingsFile(office.path()),
              office.filePath("ovraclient.ini"));
    EXPECT_FALSE(QFile::exists(m_home.filePath("config/ovraclient")));
}

TEST_F(ProgramFolders, AnInstalledProgramUsesTheUsersFoldersAndTheShareFolder)
{
    EXPECT_EQ(folders::ExchangeBase(installedBin()), folder(m_home.filePath("data/ovraclient")));
    EXPECT_TRUE(QFileInfo(m_home.filePath("data/ovraclient")).isDir());
    EXPECT_EQ(folders::HelpFolder(installedBin()),
              folder(m_home.filePath("usr/share/ovraclient/docs")));
}

TEST_F(ProgramFolders, TheUsersSettingsStartAsACopyOfTheTemplateAndStayTheirs)
{
    const QString templatePath = m_home.filePath("ovraclient.ini");
    QFile templateFile(templatePath);
    ASSERT_TRUE(templateFile.open(QIODevice::WriteOnly));
    templateFile.write("[ftp]\nhost=ftp.scheme.example\n");
    templateFile.close();

    const QString own = folders::DefaultInstallSettingsFile(installedBin(), templatePath);
    EXPECT_EQ(QDir::fromNativeSeparators(own), m_home.filePath("config/ovraclient/ovraclient.ini"));
    QFile copy(own);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("[ftp]\nhost=ftp.scheme.example\n"));
#ifndef Q_OS_WIN
    // (Windows has no such rights: a user's %APPDATA% is theirs by its access list.)
    EXPECT_EQ(copy.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
#endif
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
