#include "desktop/resumen_informe.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/os/small_file.h"
#include "platform/rtl/win1252.h"
#include "tests/desktop/ficheros_informe.h"
#include "tests/platform/os/temp_dir.h"

namespace {

const TResumenPrueba kResumen{"Ventas del año", "VENTAS", "Ana", "Por familia", "ventas, año"};
const TLineasResumen kLineas = {"Title=Ventas del año", "Subject=VENTAS", "Author=Ana", "Comments=Por familia",
                                "KeyWords=ventas, año"};
const TLineasResumen kPrevias = {"Title=antes"};

class SummaryTest : public ::testing::Test {
 protected:
  std::string Escribir(const std::string& nombre, const std::string& bytes) {
    ReplaceSmallFile(dir.Path(nombre), bytes);
    return dir.Path(nombre);
  }
  TTempDir dir;
};

TEST_F(SummaryTest, EachReaderOnItsKind) {
  using TLector = std::function<void(const std::string&, TLineasResumen&)>;
  const TLector cfb = CRPEGetSummary, office = Office_GetSummary;
  struct Case {
    const char* name;
    std::string bytes;
    TLector read;
    TLineasResumen lines;  // empty with `fails`: what the list holds afterwards
    bool fails = false;
  };
  const std::string sinResumen = EscribirCompuesto({{"Workbook", std::string(5000, 'w')}});
  const Case cases[] = {
      {"Ventas.xls", FicheroCompuesto(kResumen), cfb, kLineas},
      {"Ventas.rpt", FicheroCompuesto(kResumen), cfb, kLineas},
      {"Ventas.xlsx", LibroOffice(kResumen), office, kLineas},
      {"Sin resumen.xls", sinResumen, cfb, {}},
      // Each reader fails on the other kind; the structured-storage reader keeps
      // the earlier lines, the package reader has already cleared them.
      {"Libro.xlsx", LibroOffice(kResumen), cfb, kPrevias, true},
      {"Libro.xls", FicheroCompuesto(kResumen), office, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLineasResumen lines = kPrevias;
    const std::string ruta = Escribir(c.name, c.bytes);
    if (c.fails) {
      EXPECT_ANY_THROW(c.read(ruta, lines));
    } else {
      EXPECT_NO_THROW(c.read(ruta, lines));
    }
    EXPECT_EQ(lines, c.lines);
  }
  TLineasResumen lines = kPrevias;
  EXPECT_THROW(CRPEGetSummary(dir.Path("no-existe.rpt"), lines), EStructuredStorage);
  EXPECT_EQ(lines, kPrevias);
  EXPECT_THROW(Office_GetSummary(dir.Path("no-existe.xlsx"), lines), EOfficeSummary);
  EXPECT_EQ(ValorResumen(kLineas, "subject"), "VENTAS");
  EXPECT_EQ(ValorResumen(kLineas, "Subjec"), "");
}

TEST_F(SummaryTest, CorePartsAreReadAsText) {
  struct Case {
    const char* name;
    std::string core;
    std::string title;
  };
  const Case cases[] = {
      {"empty element", "<dc:title/><dc:subject>S</dc:subject>", ""},
      {"attributes", "<dc:title xml:lang=\"es\">Ventas</dc:title>", ""},
      {"entities kept", "<dc:title>Compras &amp; ventas</dc:title>", "Compras &amp; ventas"},
      {"upper-case tags", "<DC:TITLE>Caja</DC:TITLE>", "Caja"},
      {"untrimmed", "<dc:title>  Caja \r\n</dc:title>", "  Caja \r\n"},
      {"no closing tag", "<dc:title>Caja", "Caja"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLineasResumen lines;
    Office_GetSummary(Escribir("l.xlsx", Zip({{"docProps/core.xml", c.core}})), lines);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Title=" + c.title);
  }
}

TEST_F(SummaryTest, PropertySets) {
  // Strings in the set's code page; 1251 through iconv.
  auto leer = [&](const std::string& conjunto) {
    return CRPEGetSummaryInfo(Escribir("p.rpt", EscribirCompuesto({{"\x05SummaryInformation", conjunto}})));
  };
  EXPECT_EQ(leer(ConjuntoResumen({{2, "A\xF1o"}}))->Text(2), "Año");
  EXPECT_EQ(leer(ConjuntoResumen({{2, "\xCF\xF0\xE8"}}, 1251))->Text(2), "При");
  EXPECT_EQ(leer(ConjuntoResumen({{2, "plain"}}, 65001))->codePage, 65001);
  EXPECT_FALSE(CRPEGetSummaryInfo(Escribir("n.rpt", EscribirCompuesto({{"Contents", "x"}}))));
  // A set larger than the mini stream's limit lives in sectors of its own.
  const std::string largo(6000, 'L');
  EXPECT_EQ(leer(ConjuntoResumen({{3, largo}}))->Text(3), largo);
}

// ---- hostile files ------------------------------------------------------------

void Poner32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Any outcome but a crash or a read outside the file: lines, or one of the
// readers' own errors.
void LeerSinRomper(const std::string& ruta, bool office) {
  TLineasResumen lines;
  try {
    if (office) Office_GetSummary(ruta, lines);
    else CRPEGetSummary(ruta, lines);
  } catch (const EStructuredStorage&) {
  } catch (const EOfficeSummary&) {
  }
}

TEST_F(SummaryTest, HostileFilesGiveCleanErrors) {
  const std::string bueno = FicheroCompuesto(kResumen);
  // Layout of the fixture: header, FAT sector 0, directory from sector 1.
  std::string bucle = bueno;
  Poner32(bucle, 512 + 4 * 1, 1);  // the directory's sector points at itself
  std::string lejos = bueno;
  Poner32(lejos, 48, 5000);  // directory beyond the end of the file
  std::string muchaFat = bueno;
  Poner32(muchaFat, 44, 0x7FFFFFFF);
  std::string raizEnorme = bueno;
  Poner32(raizEnorme, 512 * 2 + 120, 0x7FFFFFF0);  // the mini stream's size
  std::string seccionMiente = ConjuntoResumen({{2, "t"}});
  Poner32(seccionMiente, 48, 0x10000);
  std::string textoMiente = ConjuntoResumen({{2, "t"}});
  // Section at 48: size, count, two index pairs (24 bytes), the code page (8), then the title: type, length.
  Poner32(textoMiente, 48 + 24 + 8 + 4, 0xFFFFFFF0);
  struct Case {
    const char* name;
    std::string bytes;
    bool office;
  };
  const Case cases[] = {
      {"truncated", bueno.substr(0, 1000), false},
      {"header only", bueno.substr(0, 512), false},
      {"FAT chain loops", bucle, false},
      {"sector beyond the file", lejos, false},
      {"FAT larger than the file", muchaFat, false},
      {"mini stream larger than its chain", raizEnorme, false},
      {"section size lies", EscribirCompuesto({{"\x05SummaryInformation", seccionMiente}}), false},
      {"string length lies", EscribirCompuesto({{"\x05SummaryInformation", textoMiente}}), false},
      {"not a zip", "PK\x03\x04 esto no es un zip", true},
      {"no core part", Zip({{"xl/workbook.xml", "<w/>"}}), true},
      {"core part above 1 MiB", Zip({{"docProps/core.xml", std::string(1024 * 1024 + 1, ' ')}}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLineasResumen lines;
    const std::string ruta = Escribir("h", c.bytes);
    if (c.office) EXPECT_THROW(Office_GetSummary(ruta, lines), EOfficeSummary);
    else EXPECT_THROW(CRPEGetSummary(ruta, lines), EStructuredStorage);
  }
  // A core part of exactly 1 MiB is read.
  TLineasResumen lines;
  EXPECT_NO_THROW(Office_GetSummary(Escribir("m.xlsx", Zip({{"docProps/core.xml", std::string(1024 * 1024, ' ')}})), lines));
}

TEST_F(SummaryTest, MutatedFilesNeverBreakTheReaders) {
  // Run under the address and undefined-behaviour sanitizers: a short loop of
  // byte mutations over both kinds of fixture.
  std::uint32_t semilla = 12345;
  auto azar = [&] { return semilla = semilla * 1103515245u + 12345u; };
  for (const auto& [bueno, office] : {std::pair{FicheroCompuesto(kResumen), false}, {LibroOffice(kResumen), true}}) {
    for (int vuelta = 0; vuelta < 300; ++vuelta) {
      std::string malo = bueno;
      for (int k = 0; k < 1 + vuelta % 8; ++k) malo[azar() % malo.size()] = static_cast<char>(azar() >> 24);
      LeerSinRomper(Escribir("mutado", malo), office);
    }
  }
}

}  // namespace
