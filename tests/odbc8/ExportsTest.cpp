// Which library has which width of the functions with text.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlext.h>

#include <stdexcept>
#include <string>

namespace {

// The stems lack the SQL prefix and the W suffix so that one entry serves both widths: "Tables"
// gives SQLTablesW and SQLTables.
const std::string kWithText[] = {
    "ColAttribute",   "ColumnPrivileges", "Columns",
    "Connect",        "DescribeCol",      "DriverConnect",
    "Error",          "ExecDirect",       "ForeignKeys",
    "GetConnectAttr", "GetConnectOption", "GetCursorName",
    "GetDiagField",   "GetDiagRec",       "GetInfo",
    "GetStmtAttr",    "GetTypeInfo",      "NativeSql",
    "Prepare",        "PrimaryKeys",      "ProcedureColumns",
    "Procedures",     "SetConnectAttr",   "SetConnectOption",
    "SetCursorName",  "SetStmtAttr",      "SpecialColumns",
    "Statistics",     "TablePrivileges",  "Tables",
};

// Holds one dlopen handle for its lifetime. Pointers from Find must not be used after the object
// is gone, since dlclose may unmap the code behind them.
class Library {
public:
    explicit Library(const std::string& file)
        : handle_(dlopen((VEXA_LIBRARY_DIR "/" + file).c_str(), RTLD_NOW)) {
        // A constructor that throws leaves no object to destroy, so the destructor's dlclose never
        // gets a null handle.
        if (!handle_) throw std::runtime_error(dlerror());
    }
    // A copy would call dlclose a second time for a single dlopen.
    Library(const Library&) = delete;
    ~Library() { dlclose(handle_); }

    // With the default void the result serves only to ask whether a name exists; with a function
    // type it can be called. An absent name gives null. dlsym also searches the libraries that
    // this one depends on.
    template <class Function = void>
    Function* Find(const std::string& name) const {
        return reinterpret_cast<Function*>(dlsym(handle_, name.c_str()));
    }

private:
    void* handle_;
};

TEST(Exports, EachLibraryHasOneWidth) {
    for (const auto& [file, wide] :
         {std::pair{"libvexaodbcw.so", true}, {"libvexaodbc.so", false}, {"libvexaodbcr.so", false}}) {
        SCOPED_TRACE(file);
        const Library library(file);
        for (const std::string& name : kWithText) {
            // Each name is checked both ways, so a library that exported both widths would fail as
            // surely as one that exported neither.
            EXPECT_EQ(library.Find("SQL" + name + "W") != nullptr, wide) << name;
            EXPECT_EQ(library.Find("SQL" + name) != nullptr, !wide) << name;
        }
        // These are expected in all three libraries, whatever their width.
        for (const char* name :
             {"Internal_SQLColAttribute", "Internal_SQLError", "copy_wstr", "LoadByOrdinal"})
            EXPECT_NE(library.Find(name), nullptr) << name;
    }
}

TEST(Exports, EachNarrowLibraryReportsItsOwnFile) {
    for (const std::string file : {"libvexaodbc.so", "libvexaodbcr.so"}) {
        const Library library(file);
        SQLHANDLE environment = nullptr, connection = nullptr;
        // The return codes are not looked at. The zeros make a call that writes nothing show up as
        // an empty name, which matches neither file.
        char name[32] = {};
        // decltype takes just the prototype from the header; the code that runs is that of the
        // library loaded above.
        library.Find<decltype(SQLAllocEnv)>("SQLAllocEnv")(&environment);
        library.Find<decltype(SQLAllocConnect)>("SQLAllocConnect")(environment, &connection);
        library.Find<decltype(SQLGetInfo)>("SQLGetInfo")(connection, SQL_DRIVER_NAME, name, sizeof name,
                                                         nullptr);
        library.Find<decltype(SQLFreeEnv)>("SQLFreeEnv")(environment);
        EXPECT_EQ(name, file);
    }
}

}  // namespace
