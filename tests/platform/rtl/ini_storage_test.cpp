/*
 * Checks TAppIniStorage, which addresses values by a single backslash path and keeps them in an
 * ini file. One test runs the shared storage cases against it; the others fix what is particular
 * to ini files: the written layout, how booleans are read, case-blind names and deletion of nested
 * sections. Some tests put raw text in the file first and read it through the storage, others
 * write through it and compare bytes.
 */
#include "platform/rtl/ini_storage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/platform/rtl/app_storage_cases.h"

namespace fs = std::filesystem;

namespace {

class IniStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "ini_storage_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "QERN.ini").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Put(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
  std::string Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(IniStorageTest, SharedStorageBehaviour) {
  TAppIniStorage s(path_);
  {
    // The trace names the case in failure messages raised inside the shared function and ends with
    // its block.
    SCOPED_TRACE("typed round trips");
    app_storage_cases::TypedValuesRoundTrip(s);
  }
  {
    SCOPED_TRACE("defaults");
    app_storage_cases::MissingOrUnreadableValuesGiveTheDefault(s);
  }
  {
    SCOPED_TRACE("floats");
    app_storage_cases::FloatsReadWithCommaOrPoint(s);
  }
  {
    SCOPED_TRACE("paths");
    app_storage_cases::PathsSplitAtTheLastBackslash(s);
  }
  {
    SCOPED_TRACE("deleting");
    app_storage_cases::DeletingValuesSectionsAndSubTrees(s);
  }
  {
    SCOPED_TRACE("lists");
    app_storage_cases::ListsAreACountAndNumberedItems(s);
  }
  {
    SCOPED_TRACE("quotes");
    app_storage_cases::QuotesAreStoredLiterally(s);
  }
}

TEST_F(IniStorageTest, WritesTheErpIniLayout) {
  TAppIniStorage s(path_);
  s.WriteBool("Varios\\Activo", true);
  s.WriteBool("Varios\\Inactivo", false);
  s.WriteFloat("Varios\\Factor", 0.5);
  s.WriteDateTime("Varios\\Desde", EncodeDateTime({2024, 3, 5, 8, 7, 6, 0}));
  // The last backslash parts section from key, so the section is Botonera\Perfil1 and the key
  // Ancho.
  s.WriteString("Botonera\\Perfil1\\Ancho", "120");
  EXPECT_EQ(Bytes(),
            "[Varios]\r\nActivo=1\r\nInactivo=0\r\nFactor=0.5\r\nDesde=05/03/2024 08:07:06\r\n\r\n"
            "[Botonera\\Perfil1]\r\nAncho=120\r\n");
}

// The ERP's ini booleans are integers: 0 is false, any other integer true.
TEST_F(IniStorageTest, BooleansAreIntegers) {
  Put("[B]\nCero=0\nUno=1\nCinco=5\nMenos=-1\nTexto=TRUE\nVacio=\n");
  TAppIniStorage s(path_);
  struct Caso { const char* clave; bool conTrue; bool conFalse; };
  // Each key is read with both defaults: equal answers mean the stored text decided, differing
  // ones that the default did. Texto, Vacio and the absent Falta fall to the default.
  for (const Caso& c : {Caso{"Cero", false, false}, Caso{"Uno", true, true}, Caso{"Cinco", true, true},
                        Caso{"Menos", true, true}, Caso{"Texto", true, false}, Caso{"Vacio", true, false},
                        Caso{"Falta", true, false}}) {
    EXPECT_EQ(s.ReadBool(std::string("B\\") + c.clave, true), c.conTrue) << c.clave;
    EXPECT_EQ(s.ReadBool(std::string("B\\") + c.clave, false), c.conFalse) << c.clave;
  }
}

// A store with words writes the first of them and reads any, in any case; the
// integers of the ERP's files are then no booleans.
TEST_F(IniStorageTest, BooleansAsWords) {
  Put("[B]\nT=TRUE\nY=y\nYes=Yes\nF=false\nN=N\nNo=no\nUno=1\nCero=0\nOtro=si\n");
  TAppIniStorage s(path_, TPalabrasBool::Ingles());
  struct Caso { const char* clave; bool conTrue; bool conFalse; };
  // With words in use, 1, 0 and si are unreadable and give the default, while a single letter such
  // as y counts like the full word.
  for (const Caso& c : {Caso{"T", true, true}, Caso{"Y", true, true}, Caso{"Yes", true, true}, Caso{"F", false, false},
                        Caso{"N", false, false}, Caso{"No", false, false}, Caso{"Uno", true, false},
                        Caso{"Cero", true, false}, Caso{"Otro", true, false}}) {
    EXPECT_EQ(s.ReadBool(std::string("B\\") + c.clave, true), c.conTrue) << c.clave;
    EXPECT_EQ(s.ReadBool(std::string("B\\") + c.clave, false), c.conFalse) << c.clave;
  }
  s.WriteBool("C\\Si", true);
  s.WriteBool("C\\No", false);
  EXPECT_NE(Bytes().find("[C]\r\nSi=TRUE\r\nNo=FALSE\r\n"), std::string::npos) << Bytes();
}

TEST_F(IniStorageTest, ReadsWhatAnotherProgramWroteWithoutCaching) {
  TAppIniStorage s(path_);
  // The file isn't there yet. The same object must then give the 4 that Put writes, which a cached
  // miss would hide.
  EXPECT_EQ(s.ReadInteger("General\\NDecimales", 2), 2);
  Put("[general]\r\nndecimales=4\r\n");
  EXPECT_EQ(s.ReadInteger("General\\NDecimales", 2), 4) << "ini names match without regard to case";
  Put("[GENERAL\\SUB]\r\nA=1\r\n[General\\Sub\\Más]\r\nB=2\r\n[Generalidades]\r\nC=3\r\n");
  // Takes the section itself and those below it, in any case, so General\Sub\Más goes too.
  // [Generalidades] lies outside that path and stays.
  s.DeleteSubTree("general\\sub");
  EXPECT_EQ(Bytes(), "[Generalidades]\r\nC=3\r\n");
}

}  // namespace
