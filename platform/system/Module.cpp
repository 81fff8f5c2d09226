/*
 * Carries the Windows module calls over to the dynamic loader, using an object's base address as
 * its handle. A name to load is tried against the built-in modules first, then turned into a
 * folder and candidate file names; the file found is the program itself, code for dlopen, or data
 * to be read. Loads are counted beside their dlopen handle, so FreeLibrary closes what a load
 * opened. The component modules, a stack under a lock of its own, decide the folder where relative
 * names are looked up.
 */
#include "platform/system/Module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FileNameMatch.h"
#include "platform/fs/FullPath.h"
#include "platform/fs/UniqueFd.h"
#include "platform/system/BuiltinModules.h"
#include "platform/system/DataModule.h"
#include "platform/system/LinuxHooks.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

// A flag outside this set makes LoadLibraryExW fail with ERROR_INVALID_PARAMETER.
constexpr DWORD kKnownLoadFlags = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE |
                                  LOAD_WITH_ALTERED_SEARCH_PATH | LOAD_LIBRARY_AS_IMAGE_RESOURCE |
                                  LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
                                  LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_USER_DIRS |
                                  LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
// The flags that load a module as data: its file is read for its resources and none of its code runs.
constexpr DWORD kDataLoadFlags =
    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;
constexpr DWORD kKnownHandleFlags = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                                    GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
constexpr char kElfMagic[4] = {0x7f, 'E', 'L', 'F'};
// What dlerror says when a library the module needs cannot be found.
constexpr const char* kMissingDependency = "cannot open shared object file";
// Room for the path of the program's file.
constexpr size_t kProgramPathRoom = 4096;

// The dlopen handle of a module loaded through LoadLibraryW, with the count of loads not yet freed.
struct LoadedModule {
  // Repeated dlopen calls for one object return the same handle, so one handle with a count stands
  // for all its loads; each load still needs a dlclose of its own.
  void* handle;
  int loads;
};
std::mutex g_loadedLock;  // guards g_loaded, the modules LoadLibraryW has loaded
std::map<HMODULE, LoadedModule> g_loaded;

// The component modules set through the hook, the last one current.
struct ComponentModules {
  std::mutex lock;  // guards modules
  std::vector<HMODULE> modules;
};

ComponentModules& Components() {
  static ComponentModules* components = new ComponentModules;  // never destroyed: a library clears its module at exit
  return *components;
}

// Maps an address inside a loaded object to the object's base, the form of handle used for code
// modules here; null when the address lies in none.
HMODULE BaseOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

HMODULE MainProgram() {
  // The kernel passes the address of the program's own headers, which lies inside its image, so
  // this finds the program without knowing its name.
  static const HMODULE main = BaseOf(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
  return main;
}

std::string ProgramFile() {
  char path[kProgramPathRoom];
  // readlink adds no terminator, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// The Linux file a module was loaded from; empty when the handle names no module.
std::string LinuxFileOf(HMODULE module) {
  // dladdr may report the program under the name it was started with, so its path comes from /proc
  // instead.
  if (module == nullptr || module == MainProgram()) return ProgramFile();
  Dl_info info{};
  // Rejects an address that is merely inside an object: a handle has to be the base itself.
  if (dladdr(module, &info) == 0 || info.dli_fbase != module || info.dli_fname == nullptr) return std::string();
  return info.dli_fname;
}

// Every object of the process with a file: its handle and Linux path.
struct ProcessModule {
  HMODULE module;
  std::string path;
};

// Called by dl_iterate_phdr for each loaded object; returning 0 asks for the next one.
int CollectModule(dl_phdr_info* info, size_t, void* out) {
  auto* modules = static_cast<std::vector<ProcessModule>*>(out);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type != PT_LOAD) continue;
    const HMODULE module = BaseOf(reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
    const std::string path = LinuxFileOf(module);
    // An object without an absolute path, such as the kernel's vDSO, has no file to compare and is
    // passed over.
    if (module != nullptr && !path.empty() && path[0] == '/') modules->push_back({module, path});
    // One loadable segment is enough to find the base, and going on would list the object again.
    break;
  }
  return 0;
}

std::vector<ProcessModule> ProcessModules() {
  std::vector<ProcessModule> modules;
  dl_iterate_phdr(CollectModule, &modules);
  return modules;
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view tail) {
  return text.size() >= tail.size() && platform::FileNamesEqual(text.substr(text.size() - tail.size()), tail);
}

// The Linux file names a Windows module name stands for: "name.dll" is libname.so or name.so ("name" alone means
// "name.dll"), "name.exe" is the program file name, "name." and any other name are themselves.
std::vector<std::u16string> LinuxNamesOf(std::u16string leaf) {
  // This also turns an empty name into ".dll", so back() below has a character to read.
  if (leaf.find(u'.') == std::u16string::npos) leaf += u".dll";
  if (leaf.back() == u'.') return {leaf.substr(0, leaf.size() - 1)};
  if (EndsWithNoCase(leaf, u".dll")) {
    const std::u16string stem = leaf.substr(0, leaf.size() - 4);
    return {u"lib" + stem + u".so", stem + u".so"};
  }
  // "tool.exe" is looked for as "tool" first and then under its full name.
  if (EndsWithNoCase(leaf, u".exe")) return {leaf.substr(0, leaf.size() - 4), leaf};
  return {leaf};
}

// A drive needs the separator after its colon, so "C:x.dll" counts as relative while "C:\x.dll" is
// full.
bool IsFullPath(std::u16string_view name) {
  const bool drive = name.size() >= 3 && name[1] == u':' && (name[2] == u'\\' || name[2] == u'/');
  return drive || name.starts_with(u"\\") || name.starts_with(u"/");
}

// Where a module name points: the Windows folder to look in and the file name as the caller spelled it.
struct ModulePlace {
  std::u16string folder;  // with a trailing "\"
  std::u16string leaf;
  bool allowed;  // a full path, or a relative one that stays below the component's folder
};

ModulePlace PlaceOf(std::u16string_view name) {
  const size_t separator = name.find_last_of(u"\\/");
  const std::u16string folderPart(separator == std::u16string_view::npos ? u"" : name.substr(0, separator + 1));
  // Without a separator, npos + 1 wraps to 0 and the whole name becomes the leaf.
  ModulePlace place{std::u16string(), std::u16string(name.substr(separator + 1)), true};
  if (IsFullPath(name)) {
    place.folder = platform::FullWindowsPath(folderPart);
  } else {
    const std::u16string component = platform::MapToWindows(platform::ComponentFolder());
    place.folder = platform::FullWindowsPath(component + u"\\" + folderPart);
    const std::u16string_view below(place.folder);
    place.allowed = below.size() >= component.size() &&
                    platform::FileNamesEqual(below.substr(0, component.size()), component) &&
                    (below.size() == component.size() || below[component.size()] == u'\\');
  }
  if (!place.folder.ends_with(u'\\')) place.folder += u'\\';
  return place;
}

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The file a module name loads: the name itself when it exists, else the Linux names it stands for.
platform::LinuxPath FindModuleFile(std::u16string_view name) {
  const ModulePlace place = PlaceOf(name);
  if (place.leaf.empty() || !place.allowed) return {std::string(), ERROR_MOD_NOT_FOUND};
  // The spelling given comes first, so a file really called "x.dll" wins over libx.so and x.so in
  // the same folder.
  std::vector<std::u16string> leaves{place.leaf};
  for (const std::u16string& leaf : LinuxNamesOf(place.leaf)) leaves.push_back(leaf);
  for (const std::u16string& leaf : leaves) {
    const platform::LinuxPath mapped = platform::MapToLinux(place.folder + leaf);
    // A folder without a mapping means that the module was not found; other mapping errors reach
    // the caller as they are.
    if (!mapped) return {std::string(), mapped.error == ERROR_PATH_NOT_FOUND ? DWORD{ERROR_MOD_NOT_FOUND} : mapped.error};
    if (IsRegularFile(mapped.path)) return mapped;
  }
  return {std::string(), ERROR_MOD_NOT_FOUND};
}

// Compares device and inode, so links and different spellings of a path count as one file; a path
// that cannot be queried equals nothing.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// What kind of module a file holds; the first bytes decide.
enum class ModuleFileKind { Unreadable, Elf, Other };

// A file shorter than the four magic bytes is Other, not Unreadable, and so is not reported as
// denied access.
ModuleFileKind KindOf(const std::string& path) {
  const platform::UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  char magic[sizeof kElfMagic] = {};
  if (!file) return ModuleFileKind::Unreadable;
  if (read(file.get(), magic, sizeof magic) != static_cast<ssize_t>(sizeof magic)) return ModuleFileKind::Other;
  return std::memcmp(magic, kElfMagic, sizeof magic) == 0 ? ModuleFileKind::Elf : ModuleFileKind::Other;
}

HMODULE FailModule(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// Loads an object and records the load. dlopen runs the library's initialisers, which may load
// modules themselves, so the lock is taken after it returns.
HMODULE LoadCode(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    // The file itself was found before, so a message about a missing file points to a dependency
    // and becomes ERROR_MOD_NOT_FOUND; other failures count as a bad format.
    const bool missingDependency = why != nullptr && std::strstr(why, kMissingDependency) != nullptr;
    return FailModule(missingDependency ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
  }
  link_map* map = nullptr;
  dlinfo(handle, RTLD_DI_LINKMAP, &map);
  // l_addr is a load offset and not necessarily the base, so the base is found from the dynamic
  // section, which lies inside the object.
  const HMODULE module = map != nullptr ? BaseOf(map->l_ld) : nullptr;
  if (module == nullptr) {
    dlclose(handle);
    return FailModule(ERROR_BAD_EXE_FORMAT);
  }
  std::lock_guard<std::mutex> lock(g_loadedLock);
  // A first load enters with a count of 0 and a repeated one keeps its entry; both then gain one.
  LoadedModule& loaded = g_loaded.try_emplace(module, LoadedModule{handle, 0}).first->second;
  ++loaded.loads;
  return module;
}

// Gives a module found by GetModuleHandleExW a load as LoadLibraryW would; a pinned module stays for the process.
bool AddLoad(HMODULE module, bool pin) {
  // FreeLibrary does not unload these, so there is no count to raise.
  if (module == MainProgram() || platform::IsBuiltinModule(module)) return true;
  // RTLD_NOLOAD adds a reference to an object already present and gives null for one that is not,
  // so nothing new is loaded here.
  void* handle = dlopen(LinuxFileOf(module).c_str(), RTLD_NOW | RTLD_NOLOAD | (pin ? RTLD_NODELETE : 0));
  if (handle == nullptr) return false;
  // RTLD_NODELETE has marked the object by now, so the reference can be given back; the module
  // stays without an entry in g_loaded.
  if (pin) return dlclose(handle) == 0;
  std::lock_guard<std::mutex> lock(g_loadedLock);
  LoadedModule& loaded = g_loaded.try_emplace(module, LoadedModule{handle, 0}).first->second;
  ++loaded.loads;
  return true;
}

HMODULE Load(std::u16string_view name) {
  const platform::LinuxPath file = FindModuleFile(name);
  if (!file) return FailModule(file.error);
  // Naming the program's own file gives its handle without a second mapping and without counting a
  // load.
  if (SameFile(file.path, ProgramFile())) return MainProgram();
  switch (KindOf(file.path)) {
    case ModuleFileKind::Elf:
      return LoadCode(file.path);
    case ModuleFileKind::Unreadable:
      return FailModule(ERROR_ACCESS_DENIED);
    case ModuleFileKind::Other:
      break;
  }
  return FailModule(ERROR_BAD_EXE_FORMAT);
}

// A module already in the process only gains a load; any other file is read as data.
HMODULE LoadAsData(std::u16string_view name) {
  const platform::LinuxPath file = FindModuleFile(name);
  if (!file) return FailModule(file.error);
  if (SameFile(file.path, ProgramFile())) return MainProgram();
  for (const ProcessModule& loaded : ProcessModules()) {
    // The handle is then the code module's own, and the extra load keeps it valid until the
    // matching FreeLibrary.
    if (SameFile(loaded.path, file.path) && AddLoad(loaded.module, false)) return loaded.module;
  }
  return platform::LoadDataModule(file.path);
}

// Finds a module already in the process, without loading one. A full path is compared by file
// identity; for other names the leaf alone is compared, so the folder a module came from does not
// matter.
HMODULE FindLoaded(std::u16string_view name) {
  const std::vector<ProcessModule> modules = ProcessModules();
  if (IsFullPath(name)) {
    const platform::LinuxPath file = FindModuleFile(name);
    for (const ProcessModule& loaded : modules) {
      if (file && SameFile(loaded.path, file.path)) return loaded.module;
    }
    return nullptr;
  }
  const ModulePlace place = PlaceOf(name);
  std::vector<std::u16string> leaves = LinuxNamesOf(place.leaf);
  leaves.push_back(place.leaf);
  // The first module in the loader's order that fits one of the spellings is taken.
  for (const ProcessModule& loaded : modules) {
    const std::u16string leaf = Utf8ToUtf16(loaded.path.substr(loaded.path.rfind('/') + 1));
    for (const std::u16string& wanted : leaves) {
      if (platform::FileNamesEqual(leaf, wanted)) return loaded.module;
    }
  }
  return nullptr;
}

// A dlopen handle for looking up a module's symbols, closed again when the lookup is done.
class SymbolScope {
 public:
  // dlopen of null gives the program's own scope; for other modules RTLD_NOLOAD keeps a lookup
  // from loading them anew.
  explicit SymbolScope(HMODULE module)
      : m_handle(module == MainProgram() ? dlopen(nullptr, RTLD_LAZY)
                                         : dlopen(LinuxFileOf(module).c_str(), RTLD_LAZY | RTLD_NOLOAD)) {}
  ~SymbolScope() {
    if (m_handle != nullptr) dlclose(m_handle);
  }
  // A copy would close the same reference twice.
  SymbolScope(const SymbolScope&) = delete;
  SymbolScope& operator=(const SymbolScope&) = delete;
  void* Handle() const { return m_handle; }

 private:
  void* m_handle;
};

}  // namespace

HMODULE LoadLibraryW(LPCWSTR fileName) {
  if (fileName == nullptr || *fileName == u'\0') return FailModule(ERROR_INVALID_PARAMETER);
  // A built-in name is answered before the file search, so a file of that name is not considered.
  if (const HMODULE builtin = platform::FindBuiltinModule(fileName)) return builtin;
  return Load(fileName);
}

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
  // Windows reserves the file parameter, so it has to be null.
  if (file != nullptr || (flags & ~kKnownLoadFlags) != 0) return FailModule(ERROR_INVALID_PARAMETER);
  if ((flags & kDataLoadFlags) == 0) return LoadLibraryW(fileName);
  if (fileName == nullptr || *fileName == u'\0') return FailModule(ERROR_INVALID_PARAMETER);
  if (const HMODULE builtin = platform::FindBuiltinModule(fileName)) return builtin;
  return LoadAsData(fileName);
}

BOOL FreeLibrary(HMODULE module) {
  // Built-in and data modules are settled first, as neither has an entry in g_loaded.
  if (platform::IsBuiltinModule(module) || platform::FreeDataModule(module)) return TRUE;
  void* handle = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_loadedLock);
    const auto it = g_loaded.find(module);
    if (it != g_loaded.end()) {
      handle = it->second.handle;
      // Each free pairs with one dlclose: after two loads the first free leaves a count of 1 and
      // the second erases the entry.
      if (--it->second.loads == 0) g_loaded.erase(it);
    }
  }
  // dlclose may run the library's finalisers, which can call back into these functions, so it runs
  // after the lock is released.
  if (handle != nullptr) return dlclose(handle) == 0 ? TRUE : FALSE;
  // Null is tested by itself because LinuxFileOf takes it for the program. A module that is
  // present but has no counted load, such as the program or a linked library, is accepted and
  // stays loaded.
  if (module == nullptr || LinuxFileOf(module).empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (platform::IsBuiltinModule(module)) return platform::BuiltinProcAddress(module, procName);
  const HMODULE owner = module != nullptr ? module : MainProgram();
  DWORD error = ERROR_SUCCESS;
  void* symbol = nullptr;
  if (LinuxFileOf(owner).empty()) {
    error = ERROR_MOD_NOT_FOUND;
  } else if (procName != nullptr && !IS_INTRESOURCE(procName)) {
    const SymbolScope scope(owner);
    symbol = scope.Handle() != nullptr ? dlsym(scope.Handle(), procName) : nullptr;
  }
  // dlsym also searches a module's dependencies, so a symbol whose base is another object is
  // refused. A null name or an ordinal has left symbol null and ends here too.
  if (error == ERROR_SUCCESS && (symbol == nullptr || BaseOf(symbol) != owner)) error = ERROR_PROC_NOT_FOUND;
  if (error == ERROR_SUCCESS) return symbol;
  SetLastError(error);
  return nullptr;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  if (moduleName == nullptr) return MainProgram();
  if (const HMODULE resident = platform::FindResidentBuiltinModule(moduleName)) return resident;
  const HMODULE module = FindLoaded(moduleName);
  return module != nullptr ? module : FailModule(ERROR_MOD_NOT_FOUND);
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module) {
  const bool pin = (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0;
  const bool unchanged = (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) != 0;
  // Cleared before the other checks, so a failed call leaves null wherever there is an output to
  // write.
  if (module != nullptr) *module = nullptr;
  if (module == nullptr || (flags & ~kKnownHandleFlags) != 0 || (pin && unchanged)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HMODULE found = nullptr;
  if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0) {
    // With this flag the name parameter holds an address inside the module, not text.
    found = moduleName != nullptr ? BaseOf(moduleName) : nullptr;
  } else {
    found = GetModuleHandleW(moduleName);
  }
  // Unless the caller asks to leave the count alone, the module gains a load to be given back
  // through FreeLibrary; a pinned one stays and needs no free.
  if (found == nullptr || (!unchanged && !AddLoad(found, pin))) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  *module = found;
  return TRUE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  const std::string file = LinuxFileOf(module);
  if (file.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  const std::u16string path = platform::MapToWindows(file);
  if (size == 0 || fileName == nullptr) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The terminator needs a place too: a path of 10 characters with size 10 is cut to 9 and returns
  // 10. With size 11 it fits and also returns 10, so ERROR_INSUFFICIENT_BUFFER marks the cut one.
  if (path.size() >= size) {
    path.copy(fileName, size - 1);
    fileName[size - 1] = u'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  path.copy(fileName, path.size());
  fileName[path.size()] = u'\0';
  return static_cast<DWORD>(path.size());
}

namespace platform {

HMODULE ComponentModule() {
  ComponentModules& components = Components();
  std::lock_guard<std::mutex> lock(components.lock);
  return components.modules.empty() ? MainProgram() : components.modules.back();
}

std::string ComponentFolder() {
  const std::string file = LinuxFileOf(ComponentModule());
  const size_t slash = file.rfind('/');
  // "/opt/app/libx.so" gives "/opt/app"; a file directly under the root, or no file at all, gives
  // "/".
  return slash == std::string::npos || slash == 0 ? std::string("/") : file.substr(0, slash);
}

}  // namespace platform

namespace platform::hooks {

void SetComponentModule(HMODULE module) {
  ComponentModules& components = Components();
  std::lock_guard<std::mutex> lock(components.lock);
  components.modules.push_back(module);
}

void ClearComponentModule(HMODULE module) {
  ComponentModules& components = Components();
  std::lock_guard<std::mutex> lock(components.lock);
  // Searches from the top, so of a module set twice the later entry goes. A reverse iterator's
  // base lies one past its element, hence the step before base(): with A, B, A set, clearing A
  // erases index 2.
  const auto last = std::find(components.modules.rbegin(), components.modules.rend(), module);
  if (last != components.modules.rend()) components.modules.erase(std::next(last).base());
}

}  // namespace platform::hooks
