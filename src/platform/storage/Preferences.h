#pragma once
// Preferences: the game's key-value store of strings that outlives the process. One JSON object in
// `preferences.json` of the game's preferences folder, read at first use and saved on every write
// (atomically: see AtomicFile.h). A file that cannot be read or is not such an object is renamed
// aside, with a log line, and the game goes on with empty preferences; nothing about it is fatal.
//
// The store opened last is the current one (Current()); the game reaches it from there.
#include <map>
#include <string>

namespace Engine {

class Preferences {
  public:
    static constexpr const char* kFileName = "preferences.json";

    // `folder` empty: the game's preferences folder (PrefsFolder::Path()), looked up at first use. A
    // folder that does not exist yet is created then.
    explicit Preferences(std::string folder = {});
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Throws std::logic_error when no store is open.
    static Preferences& Current();
    static bool HasCurrent();

    bool HasKey(const std::string& key);
    // The stored string, or `defaultValue` when the key is missing.
    std::string GetString(const std::string& key, const std::string& defaultValue = {});
    // Stores and saves at once. Ill-formed UTF-8 in the key or value is stored with U+FFFD in its
    // place (JSON holds text only). Returns false, with a log line, when the file could not be
    // written; the value is then kept for this run only.
    bool SetString(const std::string& key, const std::string& value);
    // Removes the key and saves at once (atomically, as SetString). True when the key is gone from
    // the file, or was never there; false, with a log line, when the file could not be written (the
    // key is then gone for this run only).
    bool DeleteKey(const std::string& key);
    // Every key and its value.
    const std::map<std::string, std::string>& Values();

    // The folder and the file in use (resolving the default folder if need be).
    const std::string& Folder();
    std::string FilePath();

  private:
    void EnsureLoaded();
    void SetAside(const std::string& path, const std::string& reason);
    bool Save();

    std::string folder_;
    std::map<std::string, std::string> values_;
    bool loaded_ = false;
    Preferences* previous_ = nullptr;
};

}  // namespace Engine
