// The component library as a host loads it: a copy under another name in a
// folder of its own, so that every test has fresh object and lock counts.
#include "tools/library/library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gelf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "host/dd_data_model_interface.h"
#include "host/kernel_information_interface.h"
#include "host/memory/memory_host.h"
#include "host/memory/scripted_context.h"
#include "server/dd_data_model.h"
#include "server/kernel_information.h"
#include "server/registration_store.h"
#include "tests/support/test_environment.h"
#include "tools/cli/delivered.h"
#include "tools/io/regular_file.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;
using hart::ComPtr;
using hart::Guid;

// The names of the global and weak symbols that the file defines in its
// dynamic symbol table, as the system loader finds them: what the library
// exports. Read with libelf; a file it cannot read fails the test.
std::vector<std::string> ExportedSymbols(const fs::path& path) {
  std::vector<std::string> names;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  if (fd < 0 || elf_version(EV_CURRENT) == EV_NONE) return names;
  Elf* elf = elf_begin(fd, ELF_C_READ, nullptr);
  for (Elf_Scn* section = elf_nextscn(elf, nullptr); section != nullptr; section = elf_nextscn(elf, section)) {
    GElf_Shdr header;
    if (gelf_getshdr(section, &header) == nullptr || header.sh_type != SHT_DYNSYM || header.sh_entsize == 0) continue;
    Elf_Data* data = elf_getdata(section, nullptr);
    for (std::size_t i = 0; data != nullptr && i < header.sh_size / header.sh_entsize; ++i) {
      GElf_Sym symbol;
      if (gelf_getsym(data, static_cast<int>(i), &symbol) == nullptr) break;
      const int binding = GELF_ST_BIND(symbol.st_info);
      if ((binding != STB_GLOBAL && binding != STB_WEAK) || symbol.st_shndx == SHN_UNDEF) continue;
      if (const char* name = elf_strptr(elf, header.sh_link, symbol.st_name)) names.emplace_back(name);
    }
  }
  EXPECT_NE(elf, nullptr) << elf_errmsg(-1);
  elf_end(elf);
  ::close(fd);
  return names;
}

// The exports of the copy that a Library loaded, looked up with dlsym as a
// host does, in the copy that holds the code of a class factory it hands
// out: dladdr1 gives that copy's link map, which glibc's dlsym takes as its
// handle.
struct LoadedExports {
  exports::GetClassObject get_class_object = nullptr;
  exports::CanUnloadNow can_unload_now = nullptr;

  explicit LoadedExports(const ddhost::Library& library) {
    const auto factory = library.ClassFactory(KernelInformation::kClassId);
    Dl_info info;
    void* map = nullptr;
    const void* code = *reinterpret_cast<void* const*>(factory.get());  // its table of functions
    if (::dladdr1(code, &info, &map, RTLD_DL_LINKMAP) == 0 || map == nullptr) {
      throw std::runtime_error("no loaded copy holds the class factory");
    }
    get_class_object = reinterpret_cast<exports::GetClassObject>(::dlsym(map, "DllGetClassObject"));
    can_unload_now = reinterpret_cast<exports::CanUnloadNow>(::dlsym(map, "DllCanUnloadNow"));
    if (!get_class_object || !can_unload_now) throw std::runtime_error("the loaded copy lacks its exports");
  }
};

constexpr Guid kUnknownClass{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

class LoadedCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp_ / "copy");
    fs::copy_file(M4Q_COMPONENT_LIBRARY, copy_);
    library_ = std::make_unique<ddhost::Library>(copy_);
    exports_ = std::make_unique<LoadedExports>(*library_);
  }

  ComPtr<hart::IClassFactory> Factory(const Guid& class_id) {
    ComPtr<hart::IClassFactory> factory;
    EXPECT_EQ(hart::S_OK, exports_->get_class_object(class_id, hart::IClassFactory::kIid, factory.put()));
    return factory;
  }

  TempFolder temp_;
  const fs::path copy_ = temp_ / "copy" / "renamed_component.so";
  std::unique_ptr<ddhost::Library> library_;
  std::unique_ptr<LoadedExports> exports_;
};

TEST_F(LoadedCopy, ExportsExactlyTheFourServerFunctions) {
  std::vector<std::string> symbols = ExportedSymbols(copy_);
  std::sort(symbols.begin(), symbols.end());
  EXPECT_EQ(symbols, (std::vector<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                               "DllUnregisterServer"}));
}

// The check lists what the loader hands out for a name: a weak definition
// is an export, a weak reference that the library does not define is none.
TEST(ExportCheck, ListsWeakDefinitionsButNotWeakReferencesOrHiddenFunctions) {
  std::vector<std::string> symbols = ExportedSymbols(M4Q_WEAK_EXPORTS);
  std::sort(symbols.begin(), symbols.end());
  EXPECT_EQ(symbols, (std::vector<std::string>{"DllCanUnloadNow", "DllUnregisterServer", "RegisterIfThere"}));
  void* handle = ::dlopen(M4Q_WEAK_EXPORTS, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  for (const char* name : {"DllCanUnloadNow", "DllUnregisterServer", "DllRegisterServer", "DllGetClassObject"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(::dlsym(handle, name) != nullptr, std::count(symbols.begin(), symbols.end(), name) == 1);
  }
  ::dlclose(handle);
}

TEST_F(LoadedCopy, ServerNameIsConstantAndServerPathIsTheFolderLoadedFrom) {
  const auto info = library_->Create<hart::IKernelInformation>(KernelInformation::kClassId);
  hart::BStr name, path;
  ASSERT_TRUE(info->ServerName(name).ok());
  ASSERT_TRUE(info->ServerPath(path).ok());
  EXPECT_EQ(name, hart::BStr("KVXWQZH997A0101.dll"));
  EXPECT_EQ(path, hart::BStr((temp_ / "copy").string()));
  EXPECT_FALSE(path.view().ends_with('/'));
}

TEST_F(LoadedCopy, ServerPathIsAbsoluteForALibraryLoadedByARelativePath) {
  const fs::path before = fs::current_path();
  fs::create_directories(temp_ / "relative");
  fs::copy_file(M4Q_COMPONENT_LIBRARY, temp_ / "relative" / "component.so");
  fs::current_path(temp_.path());
  std::unique_ptr<ddhost::Library> relative;
  try {
    relative = std::make_unique<ddhost::Library>(fs::path("relative") / "component.so");
  } catch (...) {
    fs::current_path(before);
    throw;
  }
  fs::current_path(before);  // the folder must not depend on the working folder of the moment
  const auto info = relative->Create<hart::IKernelInformation>(KernelInformation::kClassId);
  hart::BStr path;
  ASSERT_TRUE(info->ServerPath(path).ok());
  EXPECT_EQ(path, hart::BStr((temp_ / "relative").string()));
}

TEST_F(LoadedCopy, FactoryMakesANewInstanceOfEitherClassForEveryRequest) {
  struct Case {
    Guid class_id;
    Guid host_interface;
    Guid default_interface;
  };
  for (const Case& c :
       {Case{KernelInformation::kClassId, hart::IKernelInformation::kIid, KernelInformation::kDefaultInterfaceIid},
        Case{DDDataModel::kClassId, hart::IDDDataModel::kIid, DDDataModel::kDefaultInterfaceIid}}) {
    SCOPED_TRACE(c.class_id.ToString());
    const auto factory = Factory(c.class_id);
    ASSERT_TRUE(factory);
    ComPtr<hart::IUnknown> first, second;
    ASSERT_EQ(hart::S_OK, factory->CreateInstance(nullptr, c.host_interface, first.put()));
    ASSERT_EQ(hart::S_OK, factory->CreateInstance(nullptr, c.host_interface, second.put()));
    EXPECT_NE(first.get(), second.get());
    // The instance answers to its host interface, its default interface and
    // IUnknown, all as the one object.
    for (const Guid& iid : {c.default_interface, hart::IUnknown::kIid}) {
      ComPtr<hart::IUnknown> same;
      EXPECT_EQ(hart::S_OK, first->QueryInterface(iid, same.put()));
      EXPECT_EQ(same.get(), first.get());
    }
    ComPtr<hart::IUnknown> other;
    EXPECT_EQ(hart::E_NOINTERFACE, first->QueryInterface(hart::IClassFactory::kIid, other.put()));
    EXPECT_FALSE(other);
  }
}

TEST_F(LoadedCopy, FactoryRefusesAggregationAndUnknownInterfaces) {
  const auto factory = Factory(DDDataModel::kClassId);
  ASSERT_TRUE(factory);
  ComPtr<hart::IUnknown> outer;
  ASSERT_EQ(hart::S_OK, factory->CreateInstance(nullptr, hart::IUnknown::kIid, outer.put()));
  void* object = &outer;  // anything but null: must come back null
  EXPECT_EQ(hart::CLASS_E_NOAGGREGATION, factory->CreateInstance(outer.get(), hart::IUnknown::kIid, &object));
  EXPECT_EQ(object, nullptr);
  object = &outer;
  EXPECT_EQ(hart::E_NOINTERFACE, factory->CreateInstance(nullptr, hart::IKernelInformation::kIid, &object));
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(hart::E_POINTER, factory->CreateInstance(nullptr, hart::IUnknown::kIid, nullptr));
}

TEST_F(LoadedCopy, UnknownClassIdentityIsNotAvailable) {
  void* object = this;
  EXPECT_EQ(hart::CLASS_E_CLASSNOTAVAILABLE,
            exports_->get_class_object(kUnknownClass, hart::IClassFactory::kIid, &object));
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(hart::CLASS_E_CLASSNOTAVAILABLE,
            exports_->get_class_object(DDDataModel::kDefaultInterfaceIid, hart::IClassFactory::kIid, &object));
  EXPECT_EQ(hart::E_POINTER, exports_->get_class_object(DDDataModel::kClassId, hart::IClassFactory::kIid, nullptr));
  EXPECT_THROW(library_->ClassFactory(kUnknownClass), hart::HostError);
}

TEST_F(LoadedCopy, CanUnloadOnlyWithNoLiveObjectAndNoLock) {
  EXPECT_EQ(hart::S_OK, exports_->can_unload_now());
  {
    auto factory = Factory(KernelInformation::kClassId);
    EXPECT_EQ(hart::S_FALSE, exports_->can_unload_now());  // the factory lives
    ComPtr<hart::IUnknown> instance;
    ASSERT_EQ(hart::S_OK, factory->CreateInstance(nullptr, hart::IUnknown::kIid, instance.put()));
    factory.reset();
    EXPECT_EQ(hart::S_FALSE, exports_->can_unload_now());  // the instance lives
  }
  EXPECT_EQ(hart::S_OK, exports_->can_unload_now());

  auto factory = Factory(DDDataModel::kClassId);
  ASSERT_EQ(hart::S_OK, factory->LockServer(true));
  ASSERT_EQ(hart::S_OK, factory->LockServer(true));
  factory.reset();
  EXPECT_EQ(hart::S_FALSE, exports_->can_unload_now());  // two locks, no object
  factory = Factory(DDDataModel::kClassId);
  ASSERT_EQ(hart::S_OK, factory->LockServer(false));
  ASSERT_EQ(hart::S_OK, factory->LockServer(false));
  EXPECT_EQ(hart::E_UNEXPECTED, factory->LockServer(false));  // no lock left to release
  factory.reset();
  EXPECT_EQ(hart::S_OK, exports_->can_unload_now());
}

// --- Registration ------------------------------------------------------------

constexpr const char* kOtherEntries =
    "# classes of other components\n"
    "[{11111111-2222-3333-4444-555555555555}]\n"
    "Class=Other\n"
    "InprocServer=/opt/other/other.so\n"
    "\n"
    "; a comment of its own\n";

TEST_F(LoadedCopy, RegisterAndUnregisterKeepTheOtherEntries) {
  const fs::path store = temp_ / "store" / "registrations.txt";
  fs::create_directories(store.parent_path());
  WriteText(store, kOtherEntries);
  ScopedEnv env(registration::kStoreVariable, store.string());

  ASSERT_EQ(hart::S_OK, library_->RegisterServer());
  const std::string registered = ReadText(store);
  EXPECT_TRUE(registered.starts_with(kOtherEntries)) << registered;
  std::vector<registration::ClassRecord> records;
  ASSERT_TRUE(registration::ReadAll(store, records).ok());
  ASSERT_EQ(records.size(), 3u);
  const std::string library = copy_.string();
  struct Expected {
    Guid class_id;
    std::string_view name;
    Guid default_interface;
  };
  const Expected expected[] = {
      {KernelInformation::kClassId, "KernelInformation", KernelInformation::kDefaultInterfaceIid},
      {DDDataModel::kClassId, "DDDataModel", DDDataModel::kDefaultInterfaceIid},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& r = records[i + 1];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(r.class_id, expected[i].class_id);
    EXPECT_EQ(r.Value("Class"), expected[i].name);
    EXPECT_EQ(r.Value("InprocServer"), library);
    EXPECT_EQ(r.Value("ThreadingModel"), "Apartment");
    EXPECT_EQ(r.Value("TypeLib"), records[1].Value("TypeLib"));
    EXPECT_TRUE(Guid::Parse(r.Value("TypeLib").value_or("")));
    EXPECT_EQ(r.Value("TypeLibVersion"), "1.0");
    EXPECT_EQ(r.Value("DefaultInterface"), expected[i].default_interface.ToString());
  }

  // Registering again replaces the sections instead of adding more.
  ASSERT_EQ(hart::S_OK, library_->RegisterServer());
  EXPECT_EQ(ReadText(store), registered);

  ASSERT_EQ(hart::S_OK, library_->UnregisterServer());
  EXPECT_EQ(ReadText(store), kOtherEntries);
  ASSERT_EQ(hart::S_OK, library_->UnregisterServer());  // nothing left to remove
  EXPECT_EQ(ReadText(store), kOtherEntries);
}

TEST_F(LoadedCopy, MalformedStoreFailsAndStaysAsItWas) {
  const fs::path store = temp_ / "registrations.txt";
  const std::string malformed = std::string(kOtherEntries) + "this line means nothing\n";
  WriteText(store, malformed);
  ScopedEnv env(registration::kStoreVariable, store.string());
  EXPECT_EQ(registration::kMalformed, library_->RegisterServer());
  EXPECT_EQ(registration::kMalformed, library_->UnregisterServer());
  EXPECT_EQ(ReadText(store), malformed);
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_.path()), fs::directory_iterator()), 2)
      << "no temporary file is left behind";
}

// --- Unloading ----------------------------------------------------------------

// Whether the process has the file mapped.
bool Mapped(const fs::path& file) { return ReadText("/proc/self/maps").find(file.string()) != std::string::npos; }

TEST(Unloading, TheItemsOutliveTheUnloadedComponent) {
  TempFolder temp;
  const fs::path copy = temp / "component.so";
  fs::copy_file(M4Q_COMPONENT_LIBRARY, copy);
  hart::MemoryHost host;
  {
    ddhost::Library library(copy);
    host.Attach(library.Create<hart::IDDDataModel>(DDDataModel::kClassId));
    ASSERT_TRUE(host.RegisterAll().ok());
    for (const auto& item : host.items()->items()) host.Compute(item);
    host.Attach({});  // the host lets go of the component's object
    EXPECT_EQ(hart::S_OK, LoadedExports(library).can_unload_now());
    ASSERT_TRUE(Mapped(copy));
  }
  ASSERT_FALSE(Mapped(copy)) << "the component library was not unloaded";
  EXPECT_FALSE(host.items()->items().empty());
  host.items()->items().front()->AsItem();  // items still answer, and are released with the host
}

// A method context that a host keeps after the run, with the ids of every
// selection it was shown: what a body handed over may be held past an unload.
class KeptContext : public hart::ScriptedContextEx {
 public:
  KeptContext(std::shared_ptr<hart::ScriptedRunState> run, std::string method, std::vector<hart::Variant>& ids)
      : ScriptedContextEx(std::move(run), std::move(method)), ids_(ids) {}
  std::int32_t SelectFromList(const hart::BStr& prompt, hart::Variant& ids, const hart::BStr& options) override {
    ids_.push_back(ids);
    return ScriptedContextEx::SelectFromList(prompt, ids, options);
  }

 private:
  std::vector<hart::Variant>& ids_;
};

TEST(Unloading, WhatAMethodRunHandedOverOutlivesTheUnloadedComponent) {
  TempFolder temp;
  const fs::path copy = temp / "component.so";
  fs::copy_file(M4Q_COMPONENT_LIBRARY, copy);
  hart::MemoryHost host;
  std::vector<hart::Ref<hart::HostObject>> contexts;  // each with the locals registered last
  std::vector<hart::Variant> ids;                     // the D/A trim's var_ids, by reference
  {
    ddhost::Library library(copy);
    auto description = library.Create<hart::IDDDataModel>(DDDataModel::kClassId);
    host.Attach(description);
    ASSERT_TRUE(host.RegisterAll().ok());
    ASSERT_TRUE(ddhost::SetDelivered(host).ok());
    {
      hart::Script script;
      script.values = {{"write_protect", hart::Variant::I4(0)}};
      for (const double reading : {4.01, 20.02}) {
        for (const auto& answer :
             {hart::ScriptAnswer::Confirm(), hart::ScriptAnswer::Number(reading), hart::ScriptAnswer::Number(0)}) {
          script.answers.push_back(answer);
        }
      }
      script.answers.insert(script.answers.begin(), 2, hart::ScriptAnswer::Confirm());
      hart::ScriptedRun run(host, script);
      run.UseContexts([&](const auto& state, std::string_view method) {
        contexts.push_back(hart::MakeHostObject<KeptContext>(state, std::string(method), ids));
        return contexts.back();
      });
      const hart::Status status = run.Execute(*description.get(), "dac_trim");
      ASSERT_TRUE(status.ok()) << status.text;
      ASSERT_TRUE(run.aborted()) << "the trim did not reach its end";
    }
    description = {};
    host.Attach({});
    EXPECT_EQ(hart::S_OK, LoadedExports(library).can_unload_now());
  }
  ASSERT_FALSE(Mapped(copy)) << "the component library was not unloaded";
  ASSERT_EQ(ids.size(), 2u);  // the two match questions
  ASSERT_NE(ids.front().array(), nullptr);
  EXPECT_EQ((**ids.front().array())[0], 52);  // the id of the analog output value
  ASSERT_EQ(contexts.size(), 2u);             // the trim and leave_fixed_current_mode
  contexts.clear();                           // the registered locals, var_ids among them, are released now
  ids.clear();
}

TEST(Unloading, ALibraryInUseStaysLoaded) {
  TempFolder temp;
  const fs::path copy = temp / "component.so";
  fs::copy_file(M4Q_COMPONENT_LIBRARY, copy);
  hart::ComPtr<hart::IDDDataModel> description;
  {
    ddhost::Library library(copy);
    description = library.Create<hart::IDDDataModel>(DDDataModel::kClassId);
  }
  EXPECT_TRUE(Mapped(copy));
  hart::Ref<hart::KeyedCollection> attrs;
  EXPECT_TRUE(description->GetCompilerAttrs(attrs).ok());
}

// --- What the component cannot record about itself ---------------------------

// A host that loads the library by the path as given, which the system
// loader keeps as the library's name (ddhost loads through a descriptor).
class LoadedByPath {
 public:
  explicit LoadedByPath(const fs::path& path) : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) throw std::runtime_error(::dlerror());
  }
  LoadedByPath(const LoadedByPath&) = delete;
  LoadedByPath& operator=(const LoadedByPath&) = delete;
  ~LoadedByPath() { ::dlclose(handle_); }

  hart::HResult RegisterServer() const { return Export<exports::RegisterServer>("DllRegisterServer")(); }
  ComPtr<hart::IKernelInformation> CreateKernelInformation() const {
    ComPtr<hart::IClassFactory> factory;
    ComPtr<hart::IKernelInformation> info;
    Export<exports::GetClassObject>("DllGetClassObject")(KernelInformation::kClassId, hart::IClassFactory::kIid,
                                                         factory.put());
    if (factory) factory->CreateInstance(nullptr, hart::IKernelInformation::kIid, info.put());
    return info;
  }

 private:
  template <class F>
  F Export(const char* name) const {
    return reinterpret_cast<F>(::dlsym(handle_, name));
  }
  void* handle_;
};

TEST(Registering, AFileThatCannotBeRecordedFaithfullyIsRefused) {
  // kUnrecordedCopy: through a descriptor of a private copy in memory, of
  // which the host told the component runtime nothing.
  enum class Load { kAbsolutePath, kRelativePath, kDescriptor, kUnrecordedCopy };
  struct Case {
    const char* what;
    fs::path folder;  // below the temporary folder
    Load load;
    bool delete_library;  // deleted after loading
    bool folder_known;    // ServerPath can still tell the folder
  };
  const Case cases[] = {
      {"a folder name with a line break, loaded by a relative path", "line\nbreak", Load::kRelativePath, false, false},
      {"a folder name with a backslash, loaded by a relative path", "back\\slash", Load::kRelativePath, false, false},
      {"deleted after loading by an absolute path", "gone", Load::kAbsolutePath, true, true},
      {"deleted after loading by a relative path", "gone_too", Load::kRelativePath, true, false},
      // Through a descriptor the component tells its file exactly, but the
      // store holds no line break and no file that is gone.
      {"a folder name with a line break, loaded through a descriptor", "line\nbreak", Load::kDescriptor, false, true},
      {"deleted after loading through a descriptor", "gone", Load::kDescriptor, true, true},
      // A memory file lies in no folder; its name is no file's.
      {"a copy in memory whose file the host did not tell", "copied", Load::kUnrecordedCopy, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    fs::create_directories(temp.path() / c.folder);
    const fs::path copy = temp.path() / c.folder / "component.so";
    fs::copy_file(M4Q_COMPONENT_LIBRARY, copy);
    const fs::path store = temp / "registrations.txt";
    ScopedEnv env(registration::kStoreVariable, store.string());
    const fs::path before = fs::current_path();
    fs::current_path(temp.path());
    std::unique_ptr<LoadedByPath> by_path;
    std::unique_ptr<ddhost::Library> library;
    std::optional<ddhost::RegularFile> memory_copy;
    try {
      if (c.load == Load::kDescriptor) {
        library = std::make_unique<ddhost::Library>(c.folder / "component.so");
      } else if (c.load == Load::kUnrecordedCopy) {
        memory_copy.emplace(ddhost::RegularFile(copy).SealedCopy(copy.string(), std::size_t{1} << 30));
        by_path = std::make_unique<LoadedByPath>("/proc/self/fd/" + std::to_string(memory_copy->descriptor()));
      } else {
        by_path = std::make_unique<LoadedByPath>(c.load == Load::kRelativePath ? c.folder / "component.so" : copy);
      }
    } catch (...) {
      fs::current_path(before);
      throw;
    }
    fs::current_path(before);
    if (c.delete_library) fs::remove(copy);
    EXPECT_TRUE(hart::Failed(library ? library->RegisterServer() : by_path->RegisterServer()));
    EXPECT_FALSE(fs::exists(store));
    const auto info = library ? library->Create<hart::IKernelInformation>(KernelInformation::kClassId)
                              : by_path->CreateKernelInformation();
    ASSERT_TRUE(info);
    hart::BStr path;
    const hart::Status status = info->ServerPath(path);
    if (c.folder_known) {
      EXPECT_TRUE(status.ok()) << status.text;
      EXPECT_EQ(path, hart::BStr(copy.parent_path().string()));
    } else {
      EXPECT_FALSE(status.ok()) << path.view();
      EXPECT_NE(status.text.find("cannot tell the file this component was loaded from"), std::string::npos)
          << status.text;
    }
  }
}

}  // namespace
}  // namespace m4q::testing
