// Payment methods and payment-method amounts against the demo company: what a row
// gives a method (point of sale, bank keys, letters) and what a method writes.
#include "business/treasury/forma_pago.h"

#include <gtest/gtest.h>

#include <string>

#include "business/documents/conjunto_importes_fp.h"
#include "tests/business/empresa_test.h"

namespace {

using FormasPagoTest = TEmpresaTest;

// A method that holds a paying and a collecting bank and account.
void ConCuentas(TFormaPago& f) {
  // Both banks are reset before being filled, so nothing but the fields set here has a value. Only
  // the paying bank gets a name, which later tells whether that bank was cleared whole or merely
  // lost its key.
  TDatosBanco& pago = f.GetCuentaPago().Banco().Datos();
  pago = {};
  pago.Entidad = 2100;
  pago.Sucursal = 1234;
  pago.NombreEntidad = "Sur";
  f.GetCuentaPago().Datos().Cuenta = 111;
  TDatosBanco& cobro = f.GetCuentaCobro().Banco().Datos();
  cobro = {};
  cobro.Entidad = 49;
  cobro.Sucursal = 5678;
  f.GetCuentaCobro().Datos().Cuenta = 222;
}

// Each case reads a one-row select over a method that already holds 7 instalments, paying account
// 2100/1234/111 and collecting account 49/5678/222. What differs from those values afterwards came
// from the row or from a rule applied while reading it.
TEST_F(FormasPagoTest, WhatARowGivesAMethod) {
  struct Caso {
    const char* columnas;
    // A nonzero TPV, 1 or 2, forces 0 even though the row says 3. The 7 set before reading remains
    // when the row has no NVENCIMIENTOS.
    int nVencimientos;
    bool tpv;
    const char* letras;  // TIPOIMPORTES, VTOS_AL_FRA, ESTADORECIBOS ('-' for no letter)
    // The branch stays 1234 when the row gives an entity but no branch, even if the entity
    // changes: the last case ends with 1/1234. It falls to 0 together with a NULL or absent
    // entity.
    int entidadPago, sucursalPago;
    double cuentaPago;
    int entidadCobro;
  } casos[] = {
      {"3 AS NVENCIMIENTOS, 1 AS TPV, 2100 AS ENTIDAD_PAGO, 49 AS ENTIDAD_COBRO, 5 AS CUENTA_PAGO, 6 AS CUENTA_COBRO",
       0, true, "IFN", 2100, 1234, 5, 49},
      {"3 AS NVENCIMIENTOS, 2 AS TPV, 2100 AS ENTIDAD_PAGO, 49 AS ENTIDAD_COBRO, 5 AS CUENTA_PAGO, 6 AS CUENTA_COBRO",
       0, true, "IFN", 2100, 1234, 5, 49},
      {"3 AS NVENCIMIENTOS, 0 AS TPV, 2100 AS ENTIDAD_PAGO, 49 AS ENTIDAD_COBRO, 5 AS CUENTA_PAGO, 6 AS CUENTA_COBRO",
       3, false, "IFN", 2100, 1234, 5, 49},
      // A NULL paying entity clears the paying bank; a NULL branch alone changes nothing.
      {"CAST(NULL AS INTEGER) AS ENTIDAD_PAGO, CAST(NULL AS INTEGER) AS SUCURSAL_PAGO, 5 AS CUENTA_PAGO, "
       "49 AS ENTIDAD_COBRO, CAST(NULL AS INTEGER) AS SUCURSAL_COBRO, 6 AS CUENTA_COBRO",
       7, false, "IFN", 0, 0, 5, 49},
      {"CAST(NULL AS BIGINT) AS CUENTA_PAGO, 2100 AS ENTIDAD_PAGO, 49 AS ENTIDAD_COBRO, 6 AS CUENTA_COBRO", 7, false,
       "IFN", 2100, 1234, 0, 49},
      // Columns missing: the bank keys and numbers as NULL; the rest as it was.
      {"'D' AS TIPOIMPORTES", 7, false, "DFN", 0, 0, 0, 0},
      {"'AB' AS TIPOIMPORTES, '' AS VTOS_AL_FRA, CAST(NULL AS CHAR(1)) AS ESTADORECIBOS, 1 AS ENTIDAD_PAGO, "
       "1 AS CUENTA_PAGO, 1 AS ENTIDAD_COBRO, 1 AS CUENTA_COBRO",
       7, false, "A--", 1, 1234, 1, 1},
  };
  for (const Caso& c : casos) {
    TFormaPago f;
    // Clearing comes first because it would undo the 7 instalments and the accounts set next.
    f.Limpiar();
    f.Datos().NVencimientos = 7;
    ConCuentas(f);
    Abrir(std::string("SELECT ") + c.columnas + " FROM RDB$DATABASE");
    f.LeerDeDataSet(Query());
    Query().Close();
    // Makes the '\0' of an empty or NULL letter visible in the comparison. Of a longer text only
    // the first character is kept, so 'AB' reads as A.
    const auto letra = [](char l) { return l == '\0' ? '-' : l; };
    EXPECT_EQ(f.Datos().NVencimientos, c.nVencimientos) << c.columnas;
    EXPECT_EQ(f.Datos().Tpv, c.tpv) << c.columnas;
    EXPECT_EQ((std::string{letra(f.Datos().TipoImportes), letra(f.Datos().VtosAlFra), letra(f.Datos().EstadoRecibos)}),
              c.letras)
        << c.columnas;
    const TBanco& pago = f.GetCuentaPago().Banco();
    EXPECT_EQ(pago.Datos().Entidad, c.entidadPago) << c.columnas;
    EXPECT_EQ(pago.Datos().Sucursal, c.sucursalPago) << c.columnas;
    // With entity 0 the name has gone too. With any other entity the old name "Sur" survives,
    // because the row replaces only the key.
    EXPECT_EQ(pago.Datos().NombreEntidad, c.entidadPago == 0 ? "" : "Sur") << "a cleared bank is cleared whole";
    EXPECT_EQ(f.GetCuentaPago().Datos().Cuenta, c.cuentaPago) << c.columnas;
    EXPECT_EQ(f.GetCuentaCobro().Banco().Datos().Entidad, c.entidadCobro) << c.columnas;
    // Reading a row marks the method as loaded by itself, even when the row had a single column.
    EXPECT_TRUE(f.GetCargado());
  }
}

// Each case prepares a cleared method, inserts it and compares the stored row. Bank keys and
// account numbers of 0 are written as NULL, and so is a missing letter, whereas TPV and the
// instalments are written as 0.
TEST_F(FormasPagoTest, WhatAMethodWrites) {
  struct Caso {
    const char* nombre;
    // A plain function pointer is enough because the lambdas in the table capture nothing. It runs
    // after Limpiar, so a case states only what differs from a cleared method.
    void (*preparar)(TFormaPago&);
    TFilas fila;  // TPV, NVENCIMIENTOS, TIPOIMPORTES, ENTIDAD_PAGO, SUCURSAL_PAGO, CUENTA_PAGO,
                  // ENTIDAD_COBRO, SUCURSAL_COBRO, CUENTA_COBRO, CTACONTABLE
  } casos[] = {
      {"cleared", [](TFormaPago&) {}, {{"0", "0", "I", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}}},
      {"accounts, fraction cut",
       [](TFormaPago& f) {
         ConCuentas(f);
         // The fraction is dropped, not rounded: 1234567890.9 is stored as 1234567890.
         f.GetCuentaPago().Datos().Cuenta = 1234567890.9;
         f.GetCuentaCobro().Datos().Cuenta = 9876543210;
       },
       {{"0", "0", "I", "2100", "1234", "1234567890", "49", "5678", "9876543210", "NULL"}}},
      {"blank ledger account, no letter",
       [](TFormaPago& f) {
         // A ledger account of blanks only becomes NULL, but one with text keeps its surrounding
         // blanks: " 430 " is stored unchanged.
         f.Datos().CtaContable = "   ";
         f.Datos().TipoImportes = '\0';
       },
       {{"0", "0", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}}},
      {"ledger account with blanks",
       [](TFormaPago& f) { f.Datos().CtaContable = " 430 "; },
       {{"0", "0", "I", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", " 430 "}}},
  };
  for (const Caso& c : casos) {
    TFormaPago f;
    f.Limpiar();
    f.Datos().FormaPago = 90;
    c.preparar(f);
    EXPECT_EQ(f.Insertar(Sql()), 1) << c.nombre;
    EXPECT_EQ(Filas("SELECT TPV, NVENCIMIENTOS, TIPOIMPORTES, ENTIDAD_PAGO, SUCURSAL_PAGO, CUENTA_PAGO, "
                    "ENTIDAD_COBRO, SUCURSAL_COBRO, CUENTA_COBRO, CTACONTABLE FROM FORMAPAGO WHERE FORMAPAGO_ = 90"),
              c.fila)
        << c.nombre;
    // An update that changes nothing still answers 1, as it counts the matched row. The delete
    // frees code 90 for the next case.
    EXPECT_EQ(f.Modificar(Sql()), 1) << c.nombre;
    EXPECT_EQ(f.Eliminar(Sql()), 1) << c.nombre;
  }

  // A point-of-sale method loads with no instalments and saves so.
  Exec("UPDATE FORMAPAGO SET NVENCIMIENTOS = 3 WHERE FORMAPAGO_ = 4");
  TFormaPago tarjeta;
  tarjeta.Datos().FormaPago = 4;
  EXPECT_EQ(tarjeta.Consultar(Query()), 1);
  EXPECT_EQ(tarjeta.Datos().NVencimientos, 0);
  // Loading and saving without touching a field therefore alters the row: the 3 instalments stored
  // above become 0, while TPV stays 1.
  tarjeta.Modificar(Sql());
  EXPECT_EQ(Filas("SELECT NVENCIMIENTOS, TPV FROM FORMAPAGO WHERE FORMAPAGO_ = 4"), (TFilas{{"0", "1"}}));
}

// Covers the defaults, a load by code, what a copy leaves out and what a comparison looks at.
TEST_F(FormasPagoTest, LoadingCopyingAndComparing) {
  TFormaPago f;
  // Construction and Limpiar do not give the same state: the payment type is empty at first and
  // "CH" after clearing.
  EXPECT_EQ(f.Datos().TipoPago, "") << "constructed";
  EXPECT_EQ(f.Datos().TipoImportes, 'I');
  f.Limpiar();
  EXPECT_EQ(f.Datos().TipoPago, "CH") << "cleared";

  f.Datos().FormaPago = 3;
  f.Datos().Descripcion = "sin fila";
  EXPECT_EQ(f.Consultar(Query()), 1);
  EXPECT_EQ(f.GetDescripcion(), "Recibos 30, 60 y 90 días");
  // Days and percentages are parallel arrays of six, with 0 in unused places: 40 at 30 days, 30 at
  // 60 and 30 at 90, adding up to 100.
  EXPECT_EQ(f.Datos().Dia, (std::array<std::int16_t, 6>{30, 60, 90, 0, 0, 0}));
  EXPECT_EQ(f.Datos().Por, (std::array<std::int16_t, 6>{40, 30, 30, 0, 0, 0}));
  EXPECT_EQ(f.Datos().TipoImportes, 'D');
  EXPECT_EQ(f.Datos().VtosAlFra, 'A');
  EXPECT_EQ(f.GetCuentaCobro().Banco().Datos().Entidad, 49);
  EXPECT_EQ(f.GetCuentaCobro().Datos().Cuenta, 2000012345);
  EXPECT_EQ(f.GetCuentaPago().Datos().Cuenta, 0);

  TFormaPago copia;
  // The target starts with TPV set and another collecting entity, so the checks can tell a field
  // that was skipped from one that was copied.
  copia.Datos().Tpv = true;
  copia.GetCuentaCobro().Banco().Datos().Entidad = 7;
  copia.Copiar(f);
  EXPECT_EQ(copia.Datos().Descripcion, f.Datos().Descripcion);
  EXPECT_EQ(copia.GetCuentaCobro().Datos().Cuenta, 2000012345);
  EXPECT_TRUE(copia.Datos().Tpv) << "TPV is not copied";
  EXPECT_EQ(copia.GetCuentaCobro().Banco().Datos().Entidad, 7) << "nor the accounts' banks";
  copia.Datos().NVencimientos = 12;
  // Still equal with the instalments set to 12 and a collecting entity of 7 against 49. Changing
  // the method's code is what makes the comparison fail.
  EXPECT_TRUE(copia.Igual(f));
  copia.Datos().FormaPago = 1;
  EXPECT_FALSE(copia.Igual(f));

  f.Datos().FormaPago = 99;
  EXPECT_EQ(f.Consultar(Query()), 0);
  EXPECT_EQ(f.Datos().Dia[0], 30) << "a code not stored leaves the method";
}

// The cases are successive steps on one collection, so their order matters. SetTotal replaces the
// running total without touching the items, and later amounts add to it: 10.5 + 4.25 = 14.75, then
// set to 100, then 100 + 5 = 105.
TEST_F(FormasPagoTest, AmountsKeepTheirOrderAndARunningTotal) {
  enum class Paso { Anadir, SetTotal, Limpiar };
  struct Caso {
    Paso paso;
    int formaPago;
    double valor;
    double total;
    std::vector<int> formas;
  } casos[] = {
      {Paso::Anadir, 1, 10.5, 10.5, {1}},
      {Paso::Anadir, 4, 4.25, 14.75, {1, 4}},
      {Paso::SetTotal, 0, 100, 100, {1, 4}},
      {Paso::Anadir, 2, 5, 105, {1, 4, 2}},
      {Paso::Limpiar, 0, 0, 0, {}},
      {Paso::Anadir, 3, 0.1, 0.1, {3}},
  };
  TConjuntoImportesFP importes;
  EXPECT_EQ(importes.GetCount(), 0);
  EXPECT_EQ(importes.GetTotal(), 0);
  for (const Caso& c : casos) {
    switch (c.paso) {
      case Paso::Anadir:
        Abrir("SELECT F.* FROM FORMAPAGO F WHERE F.FORMAPAGO_ = " + std::to_string(c.formaPago));
        // The method is read from the query's current row, so the query must be open here. The
        // items are checked after it is closed, which shows they do not depend on it.
        importes.Anadir(Query(), c.valor);
        Query().Close();
        break;
      case Paso::SetTotal: importes.SetTotal(c.valor); break;
      case Paso::Limpiar: importes.Limpiar(); break;
    }
    EXPECT_DOUBLE_EQ(importes.GetTotal(), c.total);
    std::vector<int> formas;
    for (int i = 0; i < importes.GetCount(); ++i) formas.push_back(importes.GetItem(i).FormaPago->Datos().FormaPago);
    EXPECT_EQ(formas, c.formas);
  }
  // Only the amount added after Limpiar is left, at index 0. Index 1 is thus the first one past
  // the end, and like -1 it throws.
  EXPECT_EQ(importes.GetItem(0).Importe, 0.1);
  EXPECT_EQ(importes.GetItem(0).FormaPago->GetDescripcion(), "Recibos 30, 60 y 90 días");
  EXPECT_THROW(importes.GetItem(1), std::out_of_range);
  EXPECT_THROW(importes.GetItem(-1), std::out_of_range);
}

}  // namespace
