// The program's persisted state: config.ini with its "[USER-DATA]" section, kept in the per-user
// data folder and in the program folder, and the folders where the program's files live.
#pragma once

#include "base/ini_file.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Where the program's files live. Injectable so tests use temporary folders.
struct AppPaths
{
    QString programFolder; // folder of the executable; files shipped with the program are read here
    QString dataFolder;    // per-user data folder (".../ostrelkit"); empty when it cannot be built
    // False for an installed program that cannot write next to its executable: the data folder
    // then takes the program folder's place for every file the program writes there.
    bool programFolderWritable = true;
    // The read-only files of an installed program (".../share/qelvo-pc-tool" beside its "bin"
    // folder); empty when the program runs from where it was built.
    QString sharedFolder{};

    // The folder the program writes its "program folder" files to.
    QString programWriteFolder() const;
    // A file of the program folder for reading: the program folder's copy when it exists, else the
    // copy in the write folder, else the shared folder's copy; when none exists, the write
    // folder's path.
    QString programFileForReading(const QString &fileName) const;
    QString programFileForWriting(const QString &fileName) const;
    // Every folder that holds program-folder files, in the order they are read, without repeats.
    QStringList programReadFolders() const;

    // The folders of the running program; creates the data folder when it is missing.
    static AppPaths forRunningProgram();
};

inline constexpr int SceneNameCount = 30;
inline constexpr int DefaultMatrixSize = 16;
inline constexpr int AccountDigestLength = 40;

class Settings
{
public:
    explicit Settings(AppPaths paths = {});
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    // Integer keys, in file order, with their defaults.
    std::int32_t g_iMatrix_M = DefaultMatrixSize;
    std::int32_t g_iMatrix_N = DefaultMatrixSize;
    std::int32_t g_iIndex_DataBit = 4;
    std::int32_t g_iIndex_Parity = 0;
    std::int32_t g_iIndex_StopBit = 0;
    std::int32_t OSD_OH_SETTING = 0;
    std::int32_t OSD_REPEAT_NUM = 0;
    std::int32_t OSD_SHOW_YEAR = 0;
    std::int32_t OSD_SHOW_SECOND = 0;
    std::int32_t OSD_SHOW_ID = 0;
    std::int32_t OSD_ID = 0;
    std::int32_t OSD_Mode = 0;
    std::int32_t OSD_Date_Foramt = 0;
    std::int32_t OSD_Date_Line = 0;
    std::int32_t OSD_Time_Foramt = 0;
    std::int32_t OSD_Time_Line = 1;
    std::int32_t OSD_Update_Frequnce = 10;
    std::int32_t OSD_Save_Frequnce = 1;
    std::int32_t gbSyncTime = 1;
    std::int32_t gi_LastOSDWidth = 4;
    std::int32_t OSD_Enable_Hidden = 0;

    // The four fixed text keys.
    TextBuffer CryptInfo_User{};
    TextBuffer CryptInfo_Admin{};
    TextBuffer CurrentLanguage{};
    TextBuffer g_wcsCOMPort_Last{};

    // The port-name key table: Output1..OutputM, Input1..InputN, Scene1..Scene30. Rebuilt (and so
    // reallocated) by rebuildPortNameKeys(); do not keep pointers into it across a rebuild.
    std::vector<TextBuffer> outputNames;
    std::vector<TextBuffer> inputNames;
    std::array<TextBuffer, SceneNameCount> sceneNames{};

    // Set when the last read of config.ini succeeded; the scene dialog shows stored names only
    // then.
    bool loaded = false;
    // Set when the last load met a copy of config.ini that exists but could not be read to its
    // end. A program that must not replace a file it could not read checks it before saving.
    bool readFailed() const { return m_readFailed; }

    const AppPaths &paths() const { return m_paths; }
    void setPaths(AppPaths paths) { m_paths = std::move(paths); }
    QString dataConfigPath() const;    // empty when there is no data folder
    QString programConfigPath() const; // the program folder's copy, for writing

    // Frees and recreates the port and scene keys for the current g_iMatrix_M and g_iMatrix_N
    // (values outside 0..255 count as 0). Port names start from their default labels ("Output"
    // text of the tables and the number); scene names keep their current texts, or "Scene n" when
    // new.
    void rebuildPortNameKeys();

    // One load: the data folder's config.ini, accepted when it holds the section with its keys
    // and both digests are 40 characters long, else the program folder's copy, warning "Password
    // file damaged!" when a digest is still not 40 characters long. A copy that exists but
    // cannot be used (unreadable, empty, of another kind) is damaged: what it stored is undone
    // before the other copy is read, it is reported once with the name it will be kept under,
    // and the next save moves it there before writing. A copy whose only fault is a digest of
    // the wrong length is not damaged: its values stay, counted as loaded, and its digest is
    // written back unchanged. Sets `loaded`. Returns `loaded`.
    bool load();
    // The start-up sequence: temporary files of interrupted saves removed, default digests (see
    // setDefaultDigestFiller), the key table for 16 by 16, a load, the key table for the stored
    // size, a second load.
    bool loadAtStartup();

    // Writes config.ini to the data folder and then to the program folder, each atomically, so a
    // failed write keeps the previous file. A damaged copy is first renamed aside; when that is
    // impossible the copy is not overwritten. A copy that cannot be written is reported to the
    // user once per run, in one message for both copies, and every later failure on standard
    // error. True when every copy that was tried was written.
    bool save();
    // Where a damaged copy that was read will be kept, by the path it was read from.
    const QHash<QString, QString> &damagedCopies() const { return m_damagedCopies; }
    // Stores a scene name (slot 0..29) and saves at once.
    bool storeSceneName(int slot, QStringView name);

    // Runs before every save so that the owners of state kept elsewhere (the routing page's port
    // names) copy it into the settings.
    void setBeforeSave(std::function<void(Settings &)> hook) { m_beforeSave = std::move(hook); }

    // The section descriptor bound to these settings, for the INI mechanism.
    IniSection &section() { return m_section; }
    const IniSection &section() const { return m_section; }

    QString text(const TextBuffer &buffer) const { return bufferText(buffer); }

private:
    enum class CopyState { Missing, Accepted, DigestWrongLength, Damaged };

    void bindFixedKeys();
    void bindPortNameKeys();
    CopyState readCopy(const QString &path);
    void noteDamagedCopy(const QString &path);
    bool writeCopy(const QString &path, bool &failureShown);

    AppPaths m_paths;
    IniSection m_section;
    std::function<void(Settings &)> m_beforeSave;
    bool m_readFailed = false;
    bool m_dataSaveFailureShown = false;
    bool m_programSaveFailureShown = false;
    bool m_failureToReport = false;
    QHash<QString, QString> m_damagedCopies; // read from -> kept aside as, until the next save
    QSet<QString> m_reportedDamage;
};

// Fills the two account digests with the digests of the default passwords. Installed by the
// account code; loadAtStartup() calls it before the first read. Without one, the digests stay
// empty until a settings file provides them.
using DefaultDigestFiller = std::function<void(Settings &)>;
void setDefaultDigestFiller(DefaultDigestFiller filler);

// The program-wide settings, created on first use with AppPaths::forRunningProgram().
Settings &settings();
