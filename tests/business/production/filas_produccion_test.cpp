// The rows the production stock lines write: a report process's raw material, a
// repair job's raw material, a finished product and a formula line, with their
// property values, formula links, breakdowns, tariffs and costs, against the
// demo company (TLR-NEUMATICO in sizes 1 and 2, TLR-FILTRO with a fixed margin).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "business/catalogue/desglose.h"
#include "business/production/linea_formula.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/linea_producto_terminado.h"
#include "business/lines/tasa_linea.h"
#include "tests/business/production/produccion_test.h"

using namespace produccion_test;

namespace {

using FilasProduccionTest = TProduccionBD;

// The moment expected in HORA. Rellenar puts 1 in Hora, so a row that kept the line's own value
// would not match.
constexpr const char* kHora = "14/03/2026 10:20:30";

// The line's article TLR-NEUMATICO (VAT type 31), 3 x 20 with a 10 % discount.
template <class L>
void Rellenar(L& l) {
  // Works for any line class offering GetArticulo and Datos with these fields. The owner (report,
  // job, process or formula), the line number and the warehouse are left to the caller, because
  // they decide which document the row belongs to.
  Articulo(l.GetArticulo(), "TLR-NEUMATICO");
  l.GetArticulo().GetIva()->Datos() = {31, 21, 5.2};
  l.GetArticulo().Datos().PrecioCoste = 55;
  l.GetArticulo().Datos().Factor = 2;
  l.Datos().Concepto = "Neumático";
  l.Datos().Comentario = "Delantero";
  l.Datos().Cantidad = 3;
  l.Datos().Precio = 20;
  l.Datos().Dto = 10;
  // The discount in money: 10 % of 3 x 20 = 60. The rows below expect IMPORTETOTAL to be 60, so
  // the total is kept before this discount.
  l.Datos().ImporteDto = 6;
  l.Datos().Hora = 1;  // the row takes the clock's moment
}

// The stored size of breakdown 1, selected.
TDesglose& Medida1(TArticulo& a) {
  // The demo company already stores breakdown 1, so it is marked as not new; a line's insert also
  // inserts a selected breakdown that is still new, and this one would then clash with the stored
  // row.
  TDesglose& d = Desglose(a, 1, {{"MEDIDA", "205/55R16", "205/55 R16"}});
  d.SetNuevo(false);
  return d;
}

// The rows the tests write (documents numbered 3, 5 and 7), not the demo's (1 and 2).
const char* kColumnasSalida =
    "SELECT NUMERO_, SERIE_, TIPO_, NUM_LIN, ARTICULO_, MAGNITUD_, IVA_, ALMACEN_, COMENTARIO, CONCEPTO, CANTIDAD, "
    "PRECIO, DTO, IMPORTEDTO, PRECIOCOSTE, IMPORTETOTAL, HORA, PROCESOFABRICACION_, FACTORV, TRABAJO_ FROM LINEASALIDA "
    "WHERE NUMERO_ > 2";
// A second view of the same LINEASALIDA row, with the sale and fee columns that the repair job
// case fills.
const char* kColumnasTrabajo =
    "SELECT FECHA_CONSUMO, PRECIOVENTA, TOTALVENTA, FACTURABLE, OBSERVACIONES, IMPORTETASAS, IVA_TASAS, IMPIVA_TASAS, "
    "RECARGO_TASAS, IMPRECARGO_TASAS, TASA_, DESCRIPCION_TASA, PORCENTAJE_TASA, IMPORTE_TASA FROM LINEASALIDA "
    "WHERE NUMERO_ > 2";
const char* kValoresSal = "SELECT * FROM VAL_PROP_LIN_SAL WHERE NUMERO_ > 2";
const char* kValoresEnt = "SELECT * FROM VAL_PROP_LIN_ENT WHERE NUMERO_ > 2";
// The formula tables are filtered by series instead of number: the demo formula is 2/1, while the
// formula these cases write is 1/3.
const char* kValoresFrm = "SELECT * FROM VAL_PROP_LIN_FRM WHERE SERIE_ <> 2";
const char* kSalidaFormula = "SELECT * FROM SALIDAFORMULA WHERE NUMERO_ > 2";
const char* kEntradaFormula = "SELECT * FROM ENTRADAFORMULA WHERE NUMERO_ > 2";
const char* kColumnasEntrada =
    "SELECT NUMERO_, SERIE_, TIPO_, NUM_LIN, ARTICULO_, ALMACEN_, CANTIDAD, DTO, PRECIOCOSTE, IMPORTETOTAL, HORA, "
    "IMPUTACIONCOSTE FROM LINEAENTRADA WHERE NUMERO_ > 2";
// Ordered by TIPO_ so that the process line (0) comes before the product line (1), whatever order
// they were inserted in.
const char* kColumnasFormula =
    "SELECT TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, IVA_, CANTIDAD, PRECIO, DTO, PRECIOCOSTE, IMPORTETOTAL, HORA, "
    "IMPORTETASAS, PROCESOFABRICACION_, IMPUTACIONCOSTE FROM LINEAFORMULA WHERE SERIE_ <> 2 ORDER BY TIPO_";

struct TCasoFilas {
  const char* nombre;
  // Builds, fills and inserts the line; returns what the insert returns.
  std::function<int(TIBSQL&, TDuenos&)> insertar;
  int devuelve;
  // An empty TFilas is an expectation too: the select must then give no row at all.
  std::vector<std::pair<const char*, TFilas>> filas;  // each select and the rows it gives
};

// Each case builds its own line and owners' links, and lists the tables to look at afterwards. The
// expected cells are texts, with NULL written as a word, so an empty text and a null column are
// told apart.
const TCasoFilas kCasos[] = {
    {"a report process's raw material with a breakdown of fixed values",
     [](TIBSQL& sql, TDuenos& d) {
       TLineaMateriaPrima l;
       Rellenar(l);
       Medida1(l.GetArticulo());
       l.SetParte(&d.parte);
       // Gives PROCESOFABRICACION_ its 4 in the row. Fabricacion is left untouched in this case,
       // and the SALIDAFORMULA row shows what that stores: 0, -1, 0, -1.
       l.SetProceso(&d.proceso);
       l.GetAlmacen().Datos().Almacen = "01";
       l.Datos().NumLin = 401;
       // Works out IMPORTETOTAL as 3 x 20 = 60; it has to run before the insert for the total to
       // reach the row.
       l.CalcularImportes();
       return l.InsertarLineaProceso(sql);
     },
     1,
     {{kColumnasSalida,
       {{"5", "1", "22", "401", "TLR-NEUMATICO", "UD", "31", "01", "Delantero", "Neumático", "3", "20", "10", "6", "55",
         "60", kHora, "4", "2", "NULL"}}},
      {kValoresSal, {{"22", "1", "5", "401", "MEDIDA", "1", "TLR-NEUMATICO", "205/55R16", "205/55 R16"}}},
      {kSalidaFormula, {{"5", "1", "22", "401", "0", "-1", "0", "-1"}}}}},
    {"a raw material without a breakdown writes no values but its formula link",
     [](TIBSQL& sql, TDuenos& d) {
       TLineaMateriaPrima l;
       Rellenar(l);
       l.SetParte(&d.parte);
       l.Datos().NumLin = 402;
       // The link's columns do not follow the order of these fields: the third field is stored
       // first, then the first, second and fourth. So {3, 8, 0, 2, ...} is read back as 0, 3, 8,
       // 2.
       l.Fabricacion() = {3, 8, 0, 2, 20, 60};
       return l.InsertarLineaProceso(sql);
     },
     1,
     {{kValoresSal, {}}, {kSalidaFormula, {{"5", "1", "22", "402", "0", "3", "8", "2"}}}}},
    {"a repair job's raw material with a breakdown of free values and a fee",
     [](TIBSQL& sql, TDuenos& d) {
       TLineaMateriaPrima l;
       Rellenar(l);
       // A free value, marked by the last true, is stored by its text: the value row carries
       // DESGLOSE_ 0 instead of 9, where the fixed values of the first case carry the breakdown's
       // number 1.
       Desglose(l.GetArticulo(), 9, {{"LOTE", "L-7", "Lote 7", true}}).SetNuevo(false);
       // Makes the line belong to a job instead of a report: the row gets TIPO_ 24 and TRABAJO_ 7,
       // its process is NULL, its factor is 1 although the article's is 2, and no SALIDAFORMULA
       // link is written.
       l.SetTrabajo(&d.trabajo);
       l.Datos().NumLin = 7001;
       TDatosMateriaPrima& m = l.Datos();
       m.FechaConsumo = EncodeDate(2026, 3, 2);
       // Sale total: 3 x 85 = 255, less 10 % = 229.5, plus 21 % VAT = 277.695. The total is stored
       // even though the line is not billable, and the fee is not part of it.
       m.PrecioVenta = 85;
       m.Facturable = false;
       m.Observaciones = "Garantía";
       // The tax on the fee is derived: 21 % of 4 gives the 0.84 expected in IMPIVA_TASAS.
       m.Comercial.Cambiar().ImporteTasas = 4;
       m.Comercial.Cambiar().IvaTasas = 21;
       // This surcharge does not reach the row: RECARGO_TASAS and IMPRECARGO_TASAS are both
       // expected to be 0 after CalcularImportes.
       m.Comercial.Cambiar().RecargoTasas = 5.2;
       m.Comercial.Cambiar().DescripcionTasa = "Neumáticos fuera de uso";
       m.Comercial.Cambiar().PorcentajeTasa = 0;
       m.Comercial.Cambiar().ImporteTasa = 1.33;
       l.SetTasa(NuevaTasaLinea(5));
       d.Serie().Tasas = true;
       l.CalcularImportes();
       return l.InsertarLineaTrabajo(sql);
     },
     1,
     {{kColumnasSalida,
       {{"7", "2", "24", "7001", "TLR-NEUMATICO", "UD", "31", "", "Delantero", "Neumático", "3", "20", "10", "6", "55",
         "60", kHora, "NULL", "1", "7"}}},
      {kColumnasTrabajo,
       {{"02/03/2026", "85", "277.695", "N", "Garantía", "4", "21", "0.84", "0", "0", "5",
         "Neumáticos fuera de uso", "0", "1.33"}}},
      {kValoresSal, {{"24", "2", "7", "7001", "LOTE", "0", "TLR-NEUMATICO", "L-7", "Lote 7"}}},
      {kSalidaFormula, {}}}},
    {"a finished product with its formula link and no breakdown",
     [](TIBSQL& sql, TDuenos& d) {
       TLineaProductoTerminado l;
       Rellenar(l);
       l.SetParte(&d.parte);
       l.GetAlmacen().Datos().Almacen = "02";
       l.Datos().NumLin = 0;
       l.Datos().ImputacionCoste = 40;
       // Here too the third field is stored first, giving 1, 1, 3, 0 in ENTRADAFORMULA. The 12.5
       // is the unit cost and ends in PRECIOCOSTE, in place of the article's 55.
       l.Fabricacion() = {1, 3, 1, 0, 12.5, 0};
       return l.Insertar(sql);
     },
     1,
     {{kColumnasEntrada, {{"5", "1", "22", "0", "TLR-NEUMATICO", "02", "3", "10", "12.5", "0", kHora, "40"}}},
      {kValoresEnt, {}},
      {kEntradaFormula, {{"5", "1", "22", "0", "1", "1", "3", "0"}}}}},
    {"a formula's product line and a process line of it",
     [](TIBSQL& sql, TDuenos& d) {
       // The process line below is never given a formula of its own; it reaches the key 1/3
       // through its process, so this link must exist before it is inserted.
       d.proceso.SetFormula(&d.formula);
       TLineaFormula producto;
       Rellenar(producto);
       Medida1(producto.GetArticulo());
       producto.SetFormula(&d.formula);
       // The product has both a formula and a process. The formula decides: the row is of TIPO_ 1
       // with a NULL process, while the line with a process alone is of TIPO_ 0 with process 4.
       producto.SetProceso(&d.proceso);
       producto.Datos().PrecioCoste = 7.5;
       producto.Datos().ImporteTasas = 1.5;
       producto.Datos().ImputacionCoste = 100;
       producto.CalcularImportes();
       // Set again after CalcularImportes, so the row must show 7.5 whatever that call left in the
       // field. The process line sets no cost and shows the article's 55.
       producto.Datos().PrecioCoste = 7.5;
       TLineaFormula materia;
       Rellenar(materia);
       materia.SetProceso(&d.proceso);
       materia.Datos().NumLin = 401;
       materia.CalcularImportes();
       materia.InsertarLineaFormula(sql);
       // The result checked is that of the product's insert; the process line's insert is checked
       // through its row in LINEAFORMULA.
       return producto.InsertarLineaFormula(sql);
     },
     1,
     {{kColumnasFormula,
       {{"0", "1", "3", "401", "TLR-NEUMATICO", "31", "3", "20", "10", "55", "60", kHora, "0", "4", "0"},
        {"1", "1", "3", "0", "TLR-NEUMATICO", "31", "3", "20", "10", "7.5", "60", kHora, "1.5", "NULL", "100"}}},
      {kValoresFrm, {{"1", "1", "3", "0", "MEDIDA", "1", "TLR-NEUMATICO", "205/55R16", "205/55 R16"}}}}},
};

TEST_F(FilasProduccionTest, EachStockLineWritesItsRows) {
  for (const TCasoFilas& c : kCasos) {
    SCOPED_TRACE(c.nombre);
    // Fresh owners for each case, since some cases change them: one turns on the series' fees,
    // another links the process to the formula.
    TDuenos d;
    EXPECT_EQ(c.insertar(Sql(), d), c.devuelve);
    for (const auto& [select, filas] : c.filas) EXPECT_EQ(Filas(select), filas) << select;
    // The selects above read the rows in the still open transaction. Undoing it here keeps the
    // next case from finding them, as the filters do not tell one case from another.
    Deshacer();
  }
}

TEST_F(FilasProduccionTest, ALineWithoutItsDocumentWritesNothing) {
  TDuenos d;
  TLineaMateriaPrima materia;
  Rellenar(materia);
  // The two ways of writing a raw material differ when the owner is absent: the report's insert
  // throws, the repair job's returns 0.
  EXPECT_THROW(materia.InsertarLineaProceso(Sql()), std::runtime_error);
  EXPECT_EQ(materia.InsertarLineaTrabajo(Sql()), 0);
  TLineaProductoTerminado producto;
  Rellenar(producto);
  EXPECT_THROW(producto.Insertar(Sql()), std::runtime_error);
  TLineaFormula formula;
  Rellenar(formula);
  // A process is not enough: it has no formula here, so the line has no key to be written under.
  formula.SetProceso(&d.proceso);
  EXPECT_THROW(formula.InsertarLineaFormula(Sql()), std::runtime_error);
  EXPECT_EQ(Contar("FROM LINEASALIDA WHERE TIPO_ <> 24 AND NUMERO_ > 2"), 0);
  EXPECT_EQ(Contar("FROM LINEAENTRADA WHERE NUMERO_ > 2"), 0);
  EXPECT_EQ(Contar("FROM LINEAFORMULA WHERE SERIE_ <> 2"), 0);
}

// The report writes its lines, then rewrites them when it books stock, in one
// transaction: the new breakdown is stored by the first write alone.
TEST_F(FilasProduccionTest, ANewBreakdownIsInsertedOnceAcrossTwoWrites) {
  TDuenos d;
  TLineaMateriaPrima l;
  Rellenar(l);
  // Number 3 is free, as the demo article has breakdowns 1 and 2, and the breakdown starts as new,
  // so the first write has to store it.
  TDesglose& nuevo = Desglose(l.GetArticulo(), 3, {{"MEDIDA", "175/70R14", "175/70 R14"}});
  ASSERT_TRUE(nuevo.GetNuevo());
  l.SetParte(&d.parte);
  l.Datos().NumLin = 401;
  l.InsertarLineaProceso(Sql());
  // Clearing the flag is what lets the second write succeed: a breakdown still marked new would be
  // inserted again under the same key.
  EXPECT_FALSE(nuevo.GetNuevo());
  // Takes away what the first write left for the line, the value rows and the formula link before
  // the line they belong to. DESGLOSE is left alone, so the second write meets the breakdown
  // already stored.
  for (const char* tabla : {"VAL_PROP_LIN_SAL", "SALIDAFORMULA", "LINEASALIDA"})
    Exec(std::string("DELETE FROM ") + tabla + " WHERE TIPO_ = 22");
  EXPECT_EQ(l.InsertarLineaProceso(Sql()), 1);
  EXPECT_EQ(Filas("SELECT DESGLOSE_ FROM DESGLOSE WHERE ARTICULO_ = 'TLR-NEUMATICO' ORDER BY DESGLOSE_"),
            (TFilas{{"1"}, {"2"}, {"3"}}));
  EXPECT_EQ(Filas("SELECT PROPIEDAD_, VALOR_ FROM DESG_PROP_VAL WHERE ARTICULO_ = 'TLR-NEUMATICO' AND DESGLOSE_ = 3"),
            (TFilas{{"MEDIDA", "175/70R14"}}));
  EXPECT_EQ(Contar("FROM VAL_PROP_LIN_SAL WHERE TIPO_ = 22 AND DESGLOSE_ = 3"), 1);
}

// A value row refused after the line's new breakdown and its row were written:
// the error reaches the caller, and its rollback leaves none of them.
TEST_F(FilasProduccionTest, AnInsertThatFailsHalfWayLeavesNothingAfterTheRollback) {
  TDuenos d;
  TLineaMateriaPrima l;
  Rellenar(l);
  // The text of 101 characters is what gets refused. The breakdown's number, 4, is free and the
  // line itself is valid, so the failure comes late.
  Desglose(l.GetArticulo(), 4, {{"MEDIDA", "225/45R17", std::string(101, 'x')}});
  l.SetParte(&d.parte);
  l.Datos().NumLin = 401;
  EXPECT_ANY_THROW(l.InsertarLineaProceso(Sql()));
  // The two demo breakdowns plus the new one. The failed statement does not undo the earlier ones;
  // until the rollback they stay visible in this transaction.
  EXPECT_EQ(Contar("FROM DESGLOSE WHERE ARTICULO_ = 'TLR-NEUMATICO'"), 3) << "written before the failure";
  EXPECT_EQ(Contar("FROM LINEASALIDA WHERE TIPO_ = 22 AND NUMERO_ = 5"), 1);
  Deshacer();
  EXPECT_EQ(Contar("FROM DESGLOSE WHERE ARTICULO_ = 'TLR-NEUMATICO'"), 2);
  EXPECT_EQ(Contar("FROM DESG_PROP_VAL WHERE ARTICULO_ = 'TLR-NEUMATICO'"), 2);
  EXPECT_EQ(Contar("FROM LINEASALIDA WHERE TIPO_ = 22 AND NUMERO_ = 5"), 0);
  EXPECT_EQ(Contar("FROM VAL_PROP_LIN_SAL WHERE TIPO_ = 22 AND NUMERO_ = 5"), 0);
  EXPECT_EQ(Contar("FROM SALIDAFORMULA"), 0);
}

// --- Finished products: tariffs and cost -------------------------------------------------------

// A finished product of TLR-FILTRO (fixed margin; margins 50 and 40 on tariffs 1
// and 2) loaded whole, of unit cost 12.
struct TFiltro {
  // The line keeps a pointer to the report inside the owners, so the owners have to outlive it;
  // the tests declare them first.
  TLineaProductoTerminado l;
  TFiltro(TIBQuery& query, TDuenos& d) {
    l.GetArticulo().Datos().Articulo = "TLR-FILTRO";
    l.GetArticulo().ConsultarCompleto(query, true);
    l.SetParte(&d.parte);
    // With the unit cost of 12 this makes a gross amount of 36, the base of the discount
    // percentages: 4.5 / 36 = 12.5 %.
    l.Datos().Cantidad = 3;
    l.Fabricacion().CosteUd = 12;
  }
};

TEST_F(FilasProduccionTest, AFinishedProductUpdatesTariffsOnlyWhenAskedAndAllowed) {
  struct TCaso {
    const char* nombre;
    bool actualizar = true, margenFijo = true, dinamicos = false, desglose = false;
    TFilas articulo;  // TARIFA1, TARIFA2 of TLR-FILTRO
    TFilas desgloseFilas;  // TARIFA1 of its breakdown 1
  };
  const TFilas sinCambio = {{"20", "16.67"}};
  // Margins are taken on the sale price and the tariffs include 21 % VAT. For the article, 12 / (1
  // - 0.5) x 1.21 = 29.04 and 12 / (1 - 0.4) x 1.21 = 24.2. For the breakdown the net cost counts:
  // 10.5 / 0.5 x 1.21 = 25.41.
  const TCaso casos[] = {
      {.nombre = "the report does not ask", .actualizar = false, .articulo = sinCambio, .desgloseFilas = {{"30"}}},
      {.nombre = "no fixed margin", .margenFijo = false, .articulo = sinCambio, .desgloseFilas = {{"30"}}},
      {.nombre = "no selected breakdown: the article's", .articulo = {{"29.04", "24.2"}}, .desgloseFilas = {{"30"}}},
      {.nombre = "dynamic values: the article's", .dinamicos = true, .desglose = true,
       .articulo = {{"29.04", "24.2"}}, .desgloseFilas = {{"30"}}},
      {.nombre = "fixed values with a breakdown: the breakdown's", .desglose = true, .articulo = sinCambio,
       .desgloseFilas = {{"25.41"}}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Exec("INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_, TARIFA1, MARGENCOMT1) VALUES ('TLR-FILTRO', 1, 30, 50)");
    TDuenos d;
    // The first option is the report's request to update tariffs; the second makes them include
    // VAT.
    d.parte.OpcionesParte() = {.ActualizarPrecioCoste = c.actualizar, .IvaIncPrecios = true};
    TFiltro f(Query(), d);
    TArticulo& a = f.l.GetArticulo();
    a.Datos().MargenFijo = c.margenFijo;
    // One property with dynamic values is enough to send the update to the article, even though a
    // breakdown is selected.
    if (c.dinamicos) a.GetPropiedades().Agregar(std::make_unique<TPropiedad>()).Datos().ValoresDinamicos = true;
    if (c.desglose) {
      TDesglose& b = Desglose(a, 1, {{"MEDIDA", "X", "X"}});
      b.SetNuevo(false);
      // The breakdown is built by hand, not loaded, so its tariff and margin are repeated here to
      // match the row inserted above.
      b.Datos().Tarifa1 = 30;
      b.Datos().MargenComT1 = 50;
      // Also set in the dynamic values case, where the article's tariffs still start from 12 and
      // not from the net 10.5.
      f.l.Datos().ImporteDto = 4.5;  // net cost 10.5, 12.5 % of the gross amount
    }
    f.l.Insertar(Sql());
    EXPECT_EQ(Filas("SELECT TARIFA1, TARIFA2 FROM ARTICULO WHERE ARTICULO_ = 'TLR-FILTRO'"), c.articulo);
    EXPECT_EQ(Filas("SELECT TARIFA1 FROM DESGLOSE WHERE ARTICULO_ = 'TLR-FILTRO'"), c.desgloseFilas);
    EXPECT_EQ(Filas("SELECT PRECIOCOSTE, COSTE_BRUTO, DTO_COMPRA FROM DESGLOSE WHERE ARTICULO_ = 'TLR-FILTRO'"),
              (TFilas{{"0", "0", "0"}}))
        << "the cost itself is stored by ActualizarCoste";
    Deshacer();
  }
}

TEST_F(FilasProduccionTest, ActualizarCosteStoresGrossNetAndDiscount) {
  struct TCaso {
    const char* nombre;
    bool desglose;
    double costeUd, importeDto, cantidad;
    TFilas guardado;  // PRECIOCOSTE, COSTE_BRUTO, DTO_COMPRA
  };
  // Net cost is the gross unit cost less the discount per unit: 12 - 4.5 / 3 = 10.5. The
  // percentage is 4.5 / 36 = 12.5. With a zero cost there is no gross amount, so the percentage is
  // 0 while the net still drops to -1.5; with quantity 0 the discount is left out and net equals
  // gross.
  const TCaso casos[] = {
      {"article, IMPORTEDTO 0", false, 12, 0, 3, {{"12", "12", "0"}}},
      {"article, a discount", false, 12, 4.5, 3, {{"10.5", "12", "12.5"}}},
      {"article, COSTEUD 0", false, 0, 4.5, 3, {{"-1.5", "0", "0"}}},
      {"article, quantity 0", false, 12, 4.5, 0, {{"12", "12", "0"}}},
      {"breakdown, IMPORTEDTO 0", true, 12, 0, 3, {{"12", "12", "0"}}},
      {"breakdown, a discount", true, 12, 4.5, 3, {{"10.5", "12", "12.5"}}},
      {"breakdown, COSTEUD 0", true, 0, 0, 3, {{"0", "0", "0"}}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Exec("INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('TLR-FILTRO', 1)");
    TDuenos d;
    TFiltro f(Query(), d);
    // Selecting a breakdown is what moves the cost from ARTICULO to DESGLOSE.
    if (c.desglose) Desglose(f.l.GetArticulo(), 1, {{"MEDIDA", "X", "X"}}).SetNuevo(false);
    f.l.Fabricacion().CosteUd = c.costeUd;
    f.l.Datos().ImporteDto = c.importeDto;
    f.l.Datos().Cantidad = c.cantidad;
    EXPECT_EQ(f.l.ActualizarCoste(Sql()), 1);
    const TFilas articulo = Filas("SELECT PRECIOCOSTE, COSTE_BRUTO, DTO_COMPRA FROM ARTICULO WHERE ARTICULO_ = 'TLR-FILTRO'");
    const TFilas desglose = Filas("SELECT PRECIOCOSTE, COSTE_BRUTO, DTO_COMPRA FROM DESGLOSE WHERE ARTICULO_ = 'TLR-FILTRO'");
    EXPECT_EQ(c.desglose ? desglose : articulo, c.guardado);
    // The cost goes to one table alone. The other keeps its starting values: a cost of 10 for the
    // demo article, zeros for the breakdown just inserted.
    EXPECT_EQ(c.desglose ? articulo : desglose, (c.desglose ? TFilas{{"10", "0", "0"}} : TFilas{{"0", "0", "0"}}))
        << "the other stays";
    Deshacer();
  }
}

}  // namespace
