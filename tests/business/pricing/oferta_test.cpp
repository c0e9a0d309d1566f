/*
 * Checks the discount, X for Y and volume offers against the test database, from numbering and
 * conflicts to storage and validity. A stored offer is spread over OFERTA, one table per kind,
 * OFERTADETALLE for its scope and OFERTAHORARIO for its time windows, so most storage tests write
 * through an object and read several tables back. OfertaGuardada and direct inserts supply rows
 * that an object must find or cope with. An update takes one of two paths: an offer that no line
 * uses is deleted and inserted again, and one in use is rewritten in place, which also changes
 * what happens to the marks of its scope.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/catalogue/marca.h"
#include "business/catalogue/subfamilia.h"
#include "business/pricing/oferta_dto.h"
#include "business/pricing/oferta_xy.h"
#include "business/pricing/ofertas.h"
#include "tests/business/pricing/base_datos_precios.h"

namespace {

class OfertaTest : public BaseDatosPrecios {
 protected:
  // A stored offer of `tabla` (its kind row and one scope row) over days of May.
  static void OfertaGuardada(int numero, const std::string& tabla, int tipo, int desde, int hasta,
                             const std::string& columna, const std::string& codigo) {
    // The caller has to pass a `tabla` that fits `tipo`. A number other than 1 or 2 is given the
    // text VOL.
    const std::string textoTipo = tipo == 1 ? "DTO" : tipo == 2 ? "XY" : "VOL";
    // The day is padded to two digits, so 5 becomes '2025-05-05'.
    const auto fecha = [](int d) { return "'2025-05-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + "'"; };
    Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (" + std::to_string(numero) + ", " + std::to_string(tipo) + ")");
    Exec("INSERT INTO " + tabla + " (OFERTA_, TIPO_, FECHAINI, FECHAFIN) VALUES (" + std::to_string(numero) + ", " +
         std::to_string(tipo) + ", " + fecha(desde) + ", " + fecha(hasta) + ")");
    // `columna` is the single scope column that is filled. The kind goes in twice, as text in TIPO
    // and as a number in TIPO_.
    Exec("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, " + columna + ") VALUES (" + std::to_string(numero) +
         ", '" + textoTipo + "', " + std::to_string(tipo) + ", '" + codigo + "')");
  }
};

TDateTime Dia(int d, int m = 5) { return EncodeDate(2025, m, d); }

// Number generation ----------------------------------------------------------------------

TEST_F(OfertaTest, NewNumbersAreTheFirstGapAcrossTheThreeKinds) {
  struct Caso {
    const char* nombre;
    std::vector<std::pair<const char*, int>> guardadas;
    int esperado;
  };
  // One sequence serves all three kinds. In the second case no table alone shows the gap: 1, 2 and
  // 4 lie in three of them, and 3 is free in their union.
  const Caso casos[] = {
      {"no offer", {}, 1},
      {"1, 2 and 4 in different kinds", {{"OFERTA_DTO", 1}, {"OFERTA_XY", 2}, {"OFERTA_VOL", 4}}, 3},
      {"a number in two kinds counts once", {{"OFERTA_DTO", 1}, {"OFERTA_VOL", 1}, {"OFERTA_XY", 2}}, 3},
      {"numbers below 1 are stepped over", {{"OFERTA_DTO", 0}, {"OFERTA_XY", -4}, {"OFERTA_DTO", 1}}, 2},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // The cases share one transaction, so the numbers of the one before are still there until they
    // are deleted.
    Exec("DELETE FROM OFERTA_DTO");
    Exec("DELETE FROM OFERTA_XY");
    Exec("DELETE FROM OFERTA_VOL");
    for (const auto& [tabla, numero] : caso.guardadas)
      Exec(std::string("INSERT INTO ") + tabla + " (OFERTA_) VALUES (" + std::to_string(numero) + ")");
    TOfertaXY oferta;
    EXPECT_EQ(oferta.NuevoCodigo(Query()).AsInt64(), caso.esperado);
  }
}

TEST_F(OfertaTest, NewNumbersStopCleanlyAtTheCap) {
  Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 9998) DO BEGIN "
       "INSERT INTO OFERTA_DTO (OFERTA_) VALUES (:I); I = I + 1; END END");
  TOfertaDto oferta;
  EXPECT_EQ(oferta.NuevoCodigo(Query()).AsInt64(), 9999) << "the last number is given when it is free";
  // The last number is taken in another kind's table, so the limit also holds for the three kinds
  // together.
  Exec("INSERT INTO OFERTA_VOL (OFERTA_) VALUES (9999)");
  ExpectError([&] { oferta.NuevoCodigo(Query()); }, "No quedan números de oferta libres");
}

// Conflicts -------------------------------------------------------------------------------

TEST_F(OfertaTest, AnOfferConflictsWithOverlappingDaysOnTheSameScope) {
  struct Caso {
    const char* nombre;
    const char* tabla;
    int tipo;
    // The two edges differ. A stored offer that starts on the 20th, the new one's last day,
    // conflicts, and one that ends on the 10th, its first day, does not.
    int desde, hasta;
    // The column counts as much as the code: M1 stored as an article does not meet the new offer's
    // brand M1.
    const char* columna;
    const char* codigo;
    bool conflicto;
  };
  // The new offer runs from the 10th to the 20th on article A1, brand M1 and
  // subfamily S1.
  const Caso casos[] = {
      {"starts before, ends inside", "OFERTA_DTO", 1, 5, 15, "ARTICULO", "A1", true},
      {"starts inside", "OFERTA_VOL", 3, 12, 30, "ARTICULO", "A1", true},
      {"starts on the last day", "OFERTA_XY", 2, 20, 25, "ARTICULO", "A1", true},
      {"ends on the first day", "OFERTA_DTO", 1, 1, 10, "ARTICULO", "A1", false},
      {"starts after the last day", "OFERTA_DTO", 1, 21, 31, "ARTICULO", "A1", false},
      {"another article", "OFERTA_DTO", 1, 12, 14, "ARTICULO", "A2", false},
      {"the same brand", "OFERTA_XY", 2, 12, 14, "MARCA_", "M1", true},
      {"the same subfamily", "OFERTA_VOL", 3, 12, 14, "SUBFAMILIA", "S1", true},
      {"the brand's code as an article", "OFERTA_DTO", 1, 12, 14, "ARTICULO", "M1", false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // Every case stores its offer under number 7, so the rows of the one before have to go first.
    Exec("DELETE FROM OFERTADETALLE");
    Exec("DELETE FROM OFERTA");
    Exec(std::string("DELETE FROM ") + caso.tabla);
    OfertaGuardada(7, caso.tabla, caso.tipo, caso.desde, caso.hasta, caso.columna, caso.codigo);
    TOfertaDto nueva;
    // Different from the stored 7, because an offer is not compared with rows of its own number.
    nueva.Datos().Oferta = 8;
    nueva.Datos().FechaIni = Dia(10) + EncodeTime(18, 0, 0, 0);
    nueva.Datos().FechaFin = Dia(20) + EncodeTime(9, 0, 0, 0);
    // All three scopes are filled and one match is enough: no case stores more than one scope row.
    nueva.AgregarArticulo("A1");
    nueva.AgregarMarca("M1");
    nueva.AgregarSubFamilia("S1");
    EXPECT_EQ(nueva.ComprobarConflictoOferta(Query()), caso.conflicto);
  }
}

TEST_F(OfertaTest, OnlyTheDaysCountAndAnOfferNeverConflictsWithItselfOrWithoutScope) {
  OfertaGuardada(7, "OFERTA_DTO", 1, 10, 10, "MARCA_", "M1");  // all day on the 10th
  TOfertaXY tarde;
  tarde.Datos().Oferta = 8;
  tarde.Datos().FechaIni = tarde.Datos().FechaFin = Dia(10);
  tarde.Datos().HoraIni = EncodeTime(16, 0, 0, 0);
  tarde.AgregarMarca("M1");
  EXPECT_TRUE(tarde.ComprobarConflictoOferta(Query())) << "hours are not compared";

  // Just the number changes. The rows that were a conflict a moment ago now count as the offer's
  // own.
  tarde.Datos().Oferta = 7;
  EXPECT_FALSE(tarde.ComprobarConflictoOferta(Query())) << "its own stored rows";

  TOfertaDto sinAmbito;
  sinAmbito.Datos().Oferta = 9;
  sinAmbito.Datos().FechaIni = sinAmbito.Datos().FechaFin = Dia(10);
  EXPECT_FALSE(sinAmbito.ComprobarConflictoOferta(Query()));
}

TEST_F(OfertaTest, AConflictingOfferIsRefusedBeforeAnythingIsWritten) {
  OfertaGuardada(7, "OFERTA_DTO", 1, 1, 31, "ARTICULO", "A1");
  TOfertaVol nueva;
  nueva.Datos().Oferta = 8;
  nueva.Datos().FechaIni = nueva.Datos().FechaFin = Dia(15);
  nueva.AgregarArticulo("A1");
  // The window gives the insert something to write in OFERTAHORARIO, so the empty table below
  // shows that the check ran before it.
  nueva.Horarios().Agregar(std::make_unique<THorarioOferta>());
  // Insertar makes the conflict check itself and the caller need not do so beforehand.
  ExpectError([&] { nueva.Insertar(Sql()); },
              "ESTA OFERTA ENTRA EN CONFLICTO CON ALGUNA OTRA.\n"
              "REVISE CONFIGURACIÓN DE ARTÍCULOS, MARCAS, SUBFAMILIAS Y VALIDEZ!");
  // The one row is the stored offer 7.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM OFERTA"), 1);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM OFERTAHORARIO"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM OFERTA_VOL"), 0);
}

// Storage -----------------------------------------------------------------------------------

TEST_F(OfertaTest, ADiscountOfferRoundTripsWithItsScopeWindowsAndDays) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A1', 'Camisa')");
  Exec("INSERT INTO MARCA (MARCA_, MARCA) VALUES ('M1', 'Marca uno')");
  Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('S1', 'Sub uno')");
  TOfertaDto o;
  o.Datos().Oferta = 5;
  o.Datos().CodigoPromocion = "VERANO";
  o.Datos().TextoMailing = "Rebajas";
  o.Datos().AcumulaPorArt = false;
  o.Datos().FechaIni = Dia(1) + EncodeTime(15, 0, 0, 0);
  o.Datos().FechaFin = Dia(31);
  o.Datos().HoraIni = EncodeTime(9, 30, 0, 0);
  o.Datos().HoraFin = EncodeTime(21, 0, 0, 0);
  o.Datos().Dto = 12.5;
  o.Datos().Precio = 0.1;  // single precision on the way to the table
  o.SetDiaSemana("1111100");
  o.AgregarArticulo("A1");
  // A2 has no row in ARTICULO. It must still come back in the scope, which it would not if the
  // load demanded a name for every code.
  o.AgregarArticulo("A2");
  o.AgregarMarca("M1");
  o.AgregarSubFamilia("S1");
  // The later window goes in first, so that the order on reading cannot come from the order of
  // insertion.
  o.Horarios().Agregar(std::make_unique<THorarioOferta>(THorarioOferta{EncodeTime(17, 0, 0, 0), EncodeTime(20, 0, 0, 0)}));
  o.Horarios().Agregar(std::make_unique<THorarioOferta>(THorarioOferta{EncodeTime(9, 0, 0, 0), EncodeTime(13, 0, 0, 0)}));
  EXPECT_EQ(o.Insertar(Sql()), 1);
  ExpectFlags(o, {false, false, false}, "inserted");

  EXPECT_EQ(Fila("SELECT TIPO_, CODIGO_PROMOCION, ACUMULA_POR_ART, TEXTO_MAILING, ENVIADA FROM OFERTA"),
            "1/VERANO/N/Rebajas/N");
  EXPECT_EQ(Fila("SELECT TIPO_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, SINCRONIZADO, DIASEMANA, DTO FROM OFERTA_DTO"),
            "1/01/05/2025/09:30:00/31/05/2025/21:00:00/N/1111100/12.5");
  // Widened to double so that the rounding shows: 0.1 in single precision is 0.100000001490116.
  EXPECT_EQ(Valor("SELECT CAST(PRECIO AS DOUBLE PRECISION) FROM OFERTA_DTO"), "0.100000001490116");
  // Two articles, one brand and one subfamily, each in a row of its own.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM OFERTADETALLE WHERE OFERTA_ = 5 AND TIPO = 'DTO' AND TIPO_ = 1"), 4);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM OFERTAHORARIO WHERE OFERTA_ = 5"), 2);

  TOfertaDto leida;
  leida.Datos().Oferta = 5;
  EXPECT_EQ(leida.Consultar(Query()), 4) << "one per scope row";
  // Loading marks the offer as loaded. The insert above left all three flags clear.
  ExpectFlags(leida, {false, false, true}, "loaded");
  EXPECT_EQ(leida.Datos().CodigoPromocion, "VERANO");
  EXPECT_FALSE(leida.Datos().AcumulaPorArt);
  EXPECT_EQ(leida.Datos().TextoMailing, "Rebajas");
  EXPECT_EQ(leida.Datos().FechaIni, Dia(1)) << "dates are stored without time";
  EXPECT_EQ(leida.Datos().HoraIni, EncodeTime(9, 30, 0, 0));
  EXPECT_FLOAT_EQ(static_cast<float>(leida.Datos().Dto), 12.5f);
  EXPECT_EQ(leida.GetDiaSemana(), "1111100");
  ASSERT_EQ(leida.Articulos().GetCount(), 2);
  EXPECT_EQ(leida.BuscarArticulo("A1")->Datos().Nombre, "Camisa");
  EXPECT_EQ(leida.BuscarMarca("M1")->Datos().Nombre, "Marca uno");
  EXPECT_EQ(leida.BuscarSubFamilia("S1")->Datos().Nombre, "Sub uno");
  EXPECT_TRUE(leida.TieneArticulo("A2"));
  EXPECT_FALSE(leida.TieneArticulo("a1")) << "codes compare exactly";
  ASSERT_EQ(leida.Horarios().GetCount(), 2);
  EXPECT_EQ(leida.Horarios().GetItem(0).Desde, EncodeTime(9, 0, 0, 0)) << "windows in DESDE order";
  EXPECT_EQ(leida.ConsultarTipo(Query()), 1);
}

TEST_F(OfertaTest, AnOfferWithoutScopeHasOneRowOfNullCodes) {
  TOfertaVol o;
  o.Datos().Oferta = 6;
  o.Datos().VolVentaMin = 10;
  o.Datos().VolVentaMax = 50;
  o.Horarios().Agregar(std::make_unique<THorarioOferta>());
  o.Insertar(Sql());
  // An offer for no code in particular still gets a scope row. The load reads the windows when it
  // finds such rows, so without this one the window would be lost, as the last part of this test
  // shows.
  EXPECT_EQ(Fila("SELECT TIPO, TIPO_, SUBFAMILIA, ARTICULO, MARCA_ FROM OFERTADETALLE"), "VOL/3/<null>/<null>/<null>");
  EXPECT_EQ(Fila("SELECT VOLVENTAMIN, VOLVENTAMAX FROM OFERTA_VOL"), "10/50");

  TOfertaVol leida;
  leida.Datos().Oferta = 6;
  EXPECT_EQ(leida.Consultar(Query()), 1);
  EXPECT_EQ(leida.Datos().VolVentaMax, 50);
  // The row of nulls counts in the result of Consultar but adds no entry to any of the lists.
  EXPECT_EQ(leida.Articulos().GetCount() + leida.Marcas().GetCount() + leida.SubFamilias().GetCount(), 0);
  EXPECT_EQ(leida.Horarios().GetCount(), 1);

  // A stored offer without any scope row (not written by this system).
  Exec("DELETE FROM OFERTADETALLE");
  TOfertaVol sinFilas;
  sinFilas.Datos().Oferta = 6;
  // The offer's own row is enough to be found, so the result is 1 here too.
  EXPECT_EQ(sinFilas.Consultar(Query()), 1);
  EXPECT_EQ(sinFilas.Horarios().GetCount(), 0) << "the windows load only with scope rows";
}

// What a load leaves in an X-for-Y offer: its rows, its scope with the marks
// and values, its windows in order, and the flags.
std::string Leida(const TOfertaXY& o) {
  // Two loads are compared as one text, so a failure prints both and shows which part differs.
  std::string t = std::to_string(o.Datos().Oferta) + " " + o.Datos().CodigoPromocion + " " +
                  std::to_string(o.Datos().X) + "x" + std::to_string(o.Datos().Y) + " |";
  for (const auto& a : o.Articulos())
    t += " A" + a->Datos().Articulo + ":" + a->Datos().Nombre + ":" + std::to_string(a->GetEntero1()) + ":" +
         std::to_string(a->Datos().IncPrecio);
  for (const auto& m : o.Marcas()) t += " M" + m->Datos().Marca + ":" + std::to_string(m->GetEntero1());
  for (const auto& f : o.SubFamilias()) t += " S" + f->Datos().SubFamilia + ":" + std::to_string(f->Datos().IncOferta);
  t += " |";
  for (const auto& h : o.Horarios()) t += " " + std::to_string(h->Desde) + "-" + std::to_string(h->Hasta);
  return t + " | " + (o.GetNuevo() ? "N" : "") + (o.GetCargado() ? "C" : "");
}

TEST_F(OfertaTest, APageOfOffersLoadsEachAsItsOwnLoad) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A1', 'Camisa')");
  Exec("INSERT INTO OFERTA (OFERTA_, TIPO_, CODIGO_PROMOCION) VALUES (7, 2, 'P7')");
  Exec("INSERT INTO OFERTA_XY (OFERTA_, TIPO_, X, Y) VALUES (7, 2, 3, 2)");
  // The mark and the value are not the defaults, so they show up in the text only if the page load
  // reads them.
  Exec("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, ARTICULO, APLICADTO, INCOFER) VALUES (7, 'XY', 'A1', 1, 0.5)");
  Exec("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, MARCA_) VALUES (7, 'XY', 'M1')");
  Exec("INSERT INTO OFERTAHORARIO (OFERTA_, DESDE, HASTA) VALUES (7, '17:00', '20:00')");
  Exec("INSERT INTO OFERTAHORARIO (OFERTA_, DESDE, HASTA) VALUES (7, '09:00', '13:00')");
  // Without scope rows: its window is not read.
  Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (8, 2)");
  Exec("INSERT INTO OFERTA_XY (OFERTA_, TIPO_, X, Y) VALUES (8, 2, 4, 3)");
  Exec("INSERT INTO OFERTAHORARIO (OFERTA_, DESDE, HASTA) VALUES (8, '10:00', '11:00')");
  // The same offer twice, one without scope rows, one missing (9) that keeps its values.
  const std::vector<int> numeros{7, 8, 7, 9};
  std::vector<std::unique_ptr<TOfertaXY>> pagina;
  // Plain pointers for the call. `pagina` keeps the ownership and has to live as long as they are
  // used.
  std::vector<TObjetoGestion*> objetos;
  for (const int n : numeros) {
    pagina.push_back(std::make_unique<TOfertaXY>());
    pagina.back()->Datos().Oferta = n;
    // A value that no stored row has: an offer that is found gets 3 or 4, and the missing one
    // still shows 9.
    pagina.back()->Datos().X = 9;
    objetos.push_back(pagina.back().get());
  }
  // One answer per object, in their order. Offer 7 is asked for twice and both objects have to be
  // filled.
  EXPECT_EQ(TObjetoGestion::ConsultarPagina(Query(), objetos), (std::vector<bool>{true, true, true, false}));
  for (std::size_t i = 0; i < numeros.size(); ++i) {
    // The same offer loaded by itself, from the same starting values, is the measure for the page.
    TOfertaXY sola;
    sola.Datos().Oferta = numeros[i];
    sola.Datos().X = 9;
    sola.Consultar(Query());
    EXPECT_EQ(Leida(*pagina[i]), Leida(sola)) << numeros[i];
  }
  // Fixed numbers as well, since two loads that both missed the windows would still be equal.
  EXPECT_EQ(pagina[0]->Horarios().GetCount(), 2);
  EXPECT_EQ(pagina[1]->Horarios().GetCount(), 0);
}

TEST_F(OfertaTest, LoadingAMissingOfferOrKindRow) {
  TOfertaDto o;
  o.Datos().Oferta = 40;
  o.Datos().Dto = 3;
  EXPECT_EQ(o.Consultar(Query()), 0);
  EXPECT_EQ(o.Datos().Dto, 3) << "the object stays";
  // Not finding the offer changes no flag: it is still new.
  ExpectFlags(o, {true, false, false}, "not found");
  EXPECT_EQ(o.ConsultarTipo(Query()), 0);

  // Just the common row, with none in OFERTA_DTO.
  Exec("INSERT INTO OFERTA (OFERTA_, TIPO_, CODIGO_PROMOCION) VALUES (40, 1, 'X')");
  EXPECT_EQ(o.Consultar(Query()), 1);
  EXPECT_EQ(o.Datos().CodigoPromocion, "X");
  EXPECT_EQ(o.Datos().FechaIni, 0) << "the kind columns read empty";
  // The 3 set at the start is gone. An offer that is found overwrites the kind's values even when
  // that kind's row is missing, whereas one that is not found leaves them.
  EXPECT_EQ(o.Datos().Dto, 0);
}

TEST_F(OfertaTest, AnUpdateRewritesInPlaceOnlyAnOfferInUse) {
  TOfertaDto o;
  o.Datos().Oferta = 3;
  o.Datos().Dto = 10;
  o.AgregarArticulo("A1");
  o.Insertar(Sql());

  // Not in use: deleted and inserted again, the scope's marks left to the defaults.
  o.Datos().Dto = 20;
  // The reference is used again after the first Modificar, so the update must not rebuild the
  // object's scope list.
  TArticulo& a2 = o.AgregarArticulo("A2");
  a2.SetEntero1(1);
  a2.Datos().IncPrecio = 2.5;
  EXPECT_EQ(o.Modificar(Sql()), 1);
  ExpectFlags(o, {false, false, true}, "updated");
  EXPECT_EQ(Valor("SELECT DTO FROM OFERTA_DTO WHERE OFERTA_ = 3"), "20");
  // The mark 1 and the value 2.5 stay in the object and do not reach the table by this path.
  EXPECT_EQ(Fila("SELECT APLICADTO, INCOFER FROM OFERTADETALLE WHERE ARTICULO = 'A2'"), "0/0");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM OFERTADETALLE"), 2);

  // In use on a parked line: rewritten in place, its scope with the marks.
  Exec("INSERT INTO LINEAVENTA_APARCADO (TICKET_, SERIE_, NUM_LIN, OFERTA_) VALUES (1, 1, 0, 3)");
  // The parked line above is what makes the next update take the other path.
  EXPECT_TRUE(o.VecesAplicada(Query()));
  o.Datos().Dto = 30;
  // The mark is cleared and the value kept, so the 0/2.5 expected below differs both from the
  // defaults and from what was first set.
  a2.SetEntero1(0);
  EXPECT_EQ(o.Modificar(Sql()), 1);
  EXPECT_EQ(Valor("SELECT DTO FROM OFERTA_DTO WHERE OFERTA_ = 3"), "30");
  EXPECT_EQ(Fila("SELECT APLICADTO, INCOFER FROM OFERTADETALLE WHERE ARTICULO = 'A2'"), "0/2.5");
  // Rewritten in place: no second OFERTA row appears.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM OFERTA"), 1);
}

TEST_F(OfertaTest, UseOnAnyLineTableMarksTheOfferInUse) {
  // Each entry is the tail of an INSERT that starts with the table name. Parked lines are covered
  // by the update test.
  const char* tablas[] = {"LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, OFERTA_) VALUES (10, 1, 1, 0, 4)",
                          "LINEAVENTA (TICKET_, SERIE_, NUM_LIN, OFERTA_) VALUES (1, 1, 0, 4)",
                          "LINEAFACTURA (FACTURA_, SERIE_, NUM_LIN, OFERTA_) VALUES (1, 1, 0, 4)",
                          "LINEAVENTA_RESERVADO (TICKET_, NUM_LIN, OFERTA_) VALUES (1, 0, 4)",
                          "LINEAVENTA_TEMP (CAJA_, TICKET_, SERIE_, NUM_LIN, OFERTA_) VALUES (1, 1, 1, 0, 4)",
                          "LINEACOMANDA (IDLIN_COMANDA, OFERTA_) VALUES (1, 4)"};
  TOfertaXY o;
  o.Datos().Oferta = 4;
  EXPECT_FALSE(o.VecesAplicada(Query()));
  for (const char* tabla : tablas) {
    SCOPED_TRACE(tabla);
    Exec(std::string("INSERT INTO ") + tabla);
    EXPECT_TRUE(o.VecesAplicada(Query()));
    // The name is the text up to the first space. The row has to go before the next table is
    // tried, or it would keep the offer in use by itself.
    Exec(std::string("DELETE FROM ") + std::string(tabla).substr(0, std::string(tabla).find(' ')) +
         " WHERE OFERTA_ = 4");
  }
}

// A discount or volume offer's insert leaves the scope's mark and value to the
// columns' defaults (0 and 0 here); its update in use writes the entries' ones.
TEST_F(OfertaTest, ADiscountOrVolumeInsertLeavesTheScopeMarksToTheDefaults) {
  TOfertaDto dto;
  dto.Datos().Oferta = 7;
  // The mark and the value are set in the object before the insert, so the zeros read back come
  // from the table and not from an empty entry.
  dto.AgregarArticulo("A1").SetEntero1(1);
  dto.BuscarArticulo("A1")->Datos().IncPrecio = 2.5;
  dto.Insertar(Sql());
  TOfertaVol vol;
  vol.Datos().Oferta = 8;
  vol.AgregarMarca("M1").SetEntero1(1);
  vol.Insertar(Sql());
  EXPECT_EQ(Filas("SELECT OFERTA_, APLICADTO, INCOFER FROM OFERTADETALLE ORDER BY 1"),
            (TFilas{{"7", "0", "0"}, {"8", "0", "0"}}));

  // A sale line for offer 7 puts it in use, so this update writes the mark and the value held
  // since before the insert.
  Exec("INSERT INTO LINEAVENTA (TICKET_, SERIE_, NUM_LIN, OFERTA_) VALUES (1, 1, 0, 7)");
  dto.Modificar(Sql());
  EXPECT_EQ(Fila("SELECT APLICADTO, INCOFER FROM OFERTADETALLE WHERE OFERTA_ = 7"), "1/2.5");
}

TEST_F(OfertaTest, AnXForYOfferKeepsTheMarksOfItsScope) {
  TOfertaXY o;
  o.Datos().Oferta = 2;
  o.Datos().X = 3;
  o.Datos().Y = 2;
  o.AgregarMarca("M1").SetEntero1(1);
  // INCOFER is filled from IncOferta for a subfamily and from IncPrecio for an article.
  o.AgregarSubFamilia("S1").Datos().IncOferta = 0.75;
  o.Insertar(Sql());
  EXPECT_EQ(Fila("SELECT X, Y, TIPO2X1DTOARTCHECKED FROM OFERTA_XY"), "3/2/0");
  EXPECT_EQ(Fila("SELECT APLICADTO, INCOFER FROM OFERTADETALLE WHERE MARCA_ = 'M1'"), "1/0");

  TOfertaXY leida;
  leida.Datos().Oferta = 2;
  EXPECT_EQ(leida.Consultar(Query()), 2);
  // With true as second argument the entry must be in the scope and also have its mark set.
  // Without it, being in the scope is enough.
  EXPECT_TRUE(leida.AplicaMarca("M1", true));
  EXPECT_TRUE(leida.AplicaSubFamilia("S1"));
  EXPECT_FALSE(leida.AplicaSubFamilia("S1", true)) << "its mark is clear";
  EXPECT_FALSE(leida.AplicaArticulo("M1"));
  EXPECT_EQ(leida.BuscarSubFamilia("S1")->Datos().IncOferta, 0.75);

  // In use: the update writes the loaded marks back unchanged.
  Exec("INSERT INTO LINEAVENTA (TICKET_, SERIE_, NUM_LIN, OFERTA_) VALUES (1, 1, 0, 2)");
  // Writes what the load brought: a mark or value that Consultar had missed would be stored as 0
  // here.
  leida.Modificar(Sql());
  EXPECT_EQ(Fila("SELECT APLICADTO, INCOFER FROM OFERTADETALLE WHERE MARCA_ = 'M1'"), "1/0");
  EXPECT_EQ(Fila("SELECT APLICADTO, INCOFER FROM OFERTADETALLE WHERE SUBFAMILIA = 'S1'"), "0/0.75");

  // The two-for-one variant reads as 2 for 1 whatever the row says.
  Exec("UPDATE OFERTA_XY SET X = 5, Y = 4, TIPO2X1DTOARTCHECKED = 1");
  // The object still holds 3 and 2 from its first load and the row says 5 and 4, so the 2 and 1
  // below come from neither.
  leida.Consultar(Query());
  EXPECT_EQ(leida.Datos().X, 2);
  EXPECT_EQ(leida.Datos().Y, 1);
  EXPECT_TRUE(leida.Datos().Tipo2x1DtoArtChecked);
}

TEST_F(OfertaTest, DeletingAnOfferDeletesItsKindRowScopeAndWindows) {
  // Two complete offers, so that a delete not limited to its own number would show in the tables.
  for (int numero : {1, 2}) {
    TOfertaDto o;
    o.Datos().Oferta = numero;
    o.AgregarArticulo("A" + std::to_string(numero));
    o.Horarios().Agregar(std::make_unique<THorarioOferta>());
    o.Insertar(Sql());
  }
  // A new object with nothing but the number: the delete does not need the offer loaded first.
  TOfertaDto o;
  o.Datos().Oferta = 1;
  EXPECT_EQ(o.Eliminar(Sql()), 1);
  // Unlike a deleted card or voucher, a deleted offer ends up marked as loaded.
  ExpectFlags(o, {false, false, true}, "deleted");
  for (const char* tabla : {"OFERTA", "OFERTA_DTO", "OFERTADETALLE", "OFERTAHORARIO"}) {
    SCOPED_TRACE(tabla);
    // LIST joins the numbers left in the table, so "2" means one row, that of the other offer.
    EXPECT_EQ(Valor(std::string("SELECT LIST(OFERTA_) FROM ") + tabla), "2");
  }
}

TEST_F(OfertaTest, MarkingAnOfferSent) {
  TOfertaDto o;
  o.Datos().Oferta = 11;
  // The offer is not stored yet, so no row is changed and the result is 0.
  EXPECT_EQ(o.MarcarEnviada(Sql(), true), 0) << "no such offer";
  o.Insertar(Sql());
  EXPECT_EQ(o.MarcarEnviada(Sql(), true), 1);
  EXPECT_EQ(Valor("SELECT ENVIADA FROM OFERTA"), "S");
  EXPECT_FALSE(o.Datos().Enviada) << "the member is left alone";
}

// Validity helpers --------------------------------------------------------------------------

TEST_F(OfertaTest, TimeWindowsIncludeBothEnds) {
  TOfertaDto o;
  EXPECT_TRUE(o.EnHorario(Dia(1) + EncodeTime(3, 0, 0, 0))) << "no window: always";
  o.Horarios().Agregar(std::make_unique<THorarioOferta>(THorarioOferta{EncodeTime(9, 0, 0, 0), EncodeTime(13, 0, 0, 0)}));
  // The start carries a day and the end does not. Just the time of day counts, so 17:30 on the
  // zero day is inside.
  o.Horarios().Agregar(std::make_unique<THorarioOferta>(THorarioOferta{Dia(3) + EncodeTime(17, 0, 0, 0), EncodeTime(20, 0, 0, 0)}));
  // A window that would cross midnight contains nothing: both 23:00 and 01:00 are expected
  // outside.
  o.Horarios().Agregar(std::make_unique<THorarioOferta>(THorarioOferta{EncodeTime(22, 0, 0, 0), EncodeTime(2, 0, 0, 0)}));
  // Moments with and without a day are mixed because the day is ignored. 13:00 is still inside the
  // first window and one millisecond later is not.
  const std::pair<TDateTime, bool> casos[] = {
      {EncodeTime(9, 0, 0, 0), true},           {Dia(9) + EncodeTime(13, 0, 0, 0), true},
      {EncodeTime(14, 0, 0, 0), false},         {EncodeTime(17, 30, 0, 0), true},
      {EncodeTime(23, 0, 0, 0), false},         {EncodeTime(1, 0, 0, 0), false},
      {EncodeTime(13, 0, 0, 1), false},
  };
  for (const auto& [momento, dentro] : casos) EXPECT_EQ(o.EnHorario(momento), dentro) << momento;
}

TEST_F(OfertaTest, WeekDaysAsText) {
  TOfertaXY o;
  EXPECT_EQ(o.GetDiaSemana(), "1111111");
  o.SetDiaSemana("1111100");
  EXPECT_EQ(o.GetDiaSemana(), "1111100");
  // Each character sets the day at its position: "01" over "1111100" changes the first two and
  // gives "0111100". An empty text therefore changes none.
  o.SetDiaSemana("01");
  EXPECT_EQ(o.GetDiaSemana(), "0111100") << "a shorter text leaves the other days";
  o.SetDiaSemana("");
  EXPECT_EQ(o.GetDiaSemana(), "0111100");
}

TEST_F(OfertaTest, ClearingKeepsTheKindAndCopyingTakesTheScope) {
  TOfertaXY o;
  o.Datos().Oferta = 9;
  o.Datos().X = 3;
  o.AgregarArticulo("A1").Datos().IncPrecio = 1.5;
  // The mark is set apart from the value because it is a member of the article object and not one
  // of its Datos, and the copy has to take both.
  o.GetArticulo(0).SetEntero1(1);
  o.Horarios().Agregar(std::make_unique<THorarioOferta>());
  // No day at all, so that the full week after Limpiar is seen to be a reset.
  o.SetDiaSemana("0000000");

  TOfertaXY copia;
  copia.Copiar(o);
  EXPECT_EQ(copia.Datos().Oferta, 9);
  ASSERT_EQ(copia.Articulos().GetCount(), 1);
  EXPECT_EQ(copia.GetArticulo(0).Datos().IncPrecio, 1.5);
  EXPECT_EQ(copia.GetArticulo(0).GetEntero1(), 1);
  EXPECT_EQ(copia.Horarios().GetCount(), 1);

  o.Limpiar();
  EXPECT_EQ(o.Datos().Oferta, 0);
  // The kind belongs to the class, so clearing puts back 2 and not 0.
  EXPECT_EQ(o.Datos().Tipo, 2);
  EXPECT_EQ(o.Datos().X, 0);
  EXPECT_EQ(o.GetDiaSemana(), "1111111");
  EXPECT_EQ(o.Articulos().GetCount(), 0);
  EXPECT_EQ(o.Horarios().GetCount(), 0);
  // A cleared offer is valid to the last second of the day, and its start is a real date instead
  // of zero.
  EXPECT_EQ(o.Datos().HoraFin, EncodeTime(23, 59, 59, 0));
  EXPECT_GT(o.Datos().FechaIni, 0);
}

TEST_F(OfertaTest, KindsAreMadeByNumberAndByText) {
  // The last entry is no known kind: both ways of making an offer answer it with null instead of
  // raising.
  const std::tuple<int, const char*, bool> casos[] = {{1, "DTO", true}, {2, "XY", true}, {3, "VOL", true}, {4, "XX", false}};
  for (const auto& [tipo, texto, existe] : casos) {
    std::unique_ptr<TOferta> porNumero = CrearOferta(tipo);
    // The explicit string_view selects the overload that takes the kind's text.
    std::unique_ptr<TOferta> porTexto = CrearOferta(std::string_view(texto));
    ASSERT_EQ(porNumero != nullptr, existe) << tipo;
    ASSERT_EQ(porTexto != nullptr, existe) << texto;
    // For the unknown kind both pointers are null and must not be used below.
    if (!existe) continue;
    EXPECT_EQ(porNumero->DatosOferta().Tipo, tipo);
    EXPECT_STREQ(porTexto->TextoTipo(), texto);
    porNumero->DatosOferta().Oferta = 12;
    porNumero->DatosOferta().CodigoPromocion = "P";
    // The result is an offer of the same kind as the source, made through the base class, with its
    // number and promotion code.
    std::unique_ptr<TOferta> portador = CopiarPortadorOferta(*porNumero);
    EXPECT_EQ(portador->NumeroTipo(), tipo);
    EXPECT_EQ(portador->DatosOferta().Oferta, 12);
    EXPECT_EQ(portador->DatosOferta().CodigoPromocion, "P");
  }
}

}  // namespace
