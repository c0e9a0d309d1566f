// Purchase notes read as a page (as an invoice's notes are): each note's
// supplier holds what its own load gives, and the page reads its suppliers in
// as many statements whatever their number.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "business/core/ficheros.h"
#include "business/documents/carga_pagina.h"
#include "business/documents/pedido_compra.h"
#include "business/documents/propuesta_compra.h"
#include "business/treasury/banco.h"
#include "business/treasury/cuenta_bancaria.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "tests/business/documents/albaran_compra_test.h"
#include "tests/business/volcado_ficheros.h"
#include "tests/support/company_database.h"
#include "tests/support/sentencias_vistas.h"
#include "tests/support/valor_campo.h"

using namespace albaran_compra_test;

namespace {

class AlbaranCompraPaginaTest : public TAlbaranCompraBD {
 protected:
  // A note of `numero` naming `proveedor` (NULL where empty), without lines.
  static void NotaGuardada(std::int32_t numero, const std::string& proveedor) {
    Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_) VALUES (10, 1, " +
         std::to_string(numero) + ", " + (proveedor.empty() ? "NULL" : "'" + proveedor + "'") + ", '01')");
  }
  static void Fichero(const std::string& proveedor, const std::string& descripcion) {
    Exec("INSERT INTO FICHERO_PROVEEDOR (PROVEEDOR_, DESCRIPCION, PATH, DOCUMENTO, FECHA) VALUES ('" + proveedor +
         "', '" + descripcion + "', '/docs/" + descripcion + "', '" + descripcion + "', '2026-02-03 10:00:00')");
  }
  static std::vector<std::unique_ptr<TAlbaranCompra>> DeUnaPagina(const std::vector<std::int32_t>& numeros) {
    return DeUnaPaginaEn<TAlbaranCompra>(Query(), numeros);
  }

 public:
  // Documents of kind D `numeros` of series 1, each holding its key only,
  // loaded as one page on `query`.
  template <class D>
  static std::vector<std::unique_ptr<D>> DeUnaPaginaEn(TIBQuery& query, const std::vector<std::int32_t>& numeros) {
    std::vector<std::unique_ptr<D>> notas;
    std::vector<TDocumento*> pagina;
    for (const std::int32_t numero : numeros) {
      notas.push_back(std::make_unique<D>());
      notas.back()->GetSerie().Datos().Serie = 1;
      notas.back()->Datos().Numero = numero;
      pagina.push_back(notas.back().get());
    }
    TCargaPagina carga;
    carga.cabeceras = D::Declaracion().SelectLectura() + " ";
    carga.alias = D::Declaracion().AliasLectura();
    EXPECT_EQ(TDocumento::CargarPagina(query, pagina, carga), std::vector<bool>(numeros.size(), true));
    return notas;
  }
};

// Everything a supplier's load fills, one line per object or item: the flags of
// the supplier and of its contacts, and the reading error, external identifier
// and every declared column of the supplier, of each object it owns and of each
// contact; its attached files with their marks.
std::string Volcado(const TProveedor& p) {
  std::ostringstream o;
  const auto objeto = [&](const char* nombre, const TObjetoGestion& g, bool marcas) {
    o << nombre << ":";
    if (marcas) o << " nuevo=" << g.GetNuevo() << " modificado=" << g.GetModificado() << " cargado=" << g.GetCargado();
    o << " error='" << g.GetErrorLectura() << "' cid='" << g.GetCID() << "'";
    for (const TColumna& col : g.Declaracion().Columnas())
      if (col.escribir) {
        // A seller, and a supplier not read, hold the moment they were built or cleared.
        const bool momento = col.nombre == "FECHAALTA" && (&g == &p.GetVendedor() || (&g == &p && !p.GetCargado()));
        o << " " << col.nombre << "=" << (momento ? "*" : TextoValorCampo(col.escribir(g)));
      }
    o << "\n";
  };
  objeto("proveedor", p, true);
  objeto("vendedor", p.GetVendedor(), false);
  const TFormaPago& forma = p.GetFormaPago();
  objeto("formaPago", forma, false);
  for (const TCuentaBancaria* c : {&forma.GetCuentaCobro(), &forma.GetCuentaPago()}) {
    objeto("formaPago.cuenta", *c, false);
    objeto("formaPago.banco", *c->GetBanco(), false);
  }
  objeto("cuenta", p.GetCuentaBancaria(), false);
  objeto("banco", p.GetBanco(), false);
  objeto("cuentaPago", p.GetCuentaPago(), false);
  objeto("bancoPago", p.GetBancoPago(), false);
  objeto("provincia", p.GetProvincia(), false);
  objeto("pais", p.GetPais(), false);
  o << "contactos=" << p.Contactos().GetCount() << " cargados=" << p.Contactos().GetCargado() << "\n";
  for (int i = 0; i < p.Contactos().GetCount(); ++i) objeto("contacto", p.Contactos().GetItem(i), true);
  VolcarFicheros(o, *p.GetFicheros());
  return o.str();
}

// Each note of a page holds, field by field, the supplier its single load
// reads: two suppliers named by several notes (one with contacts, a bank, an
// identifier and a file; one with a payment account, a contact and two
// files), a note without a supplier and one whose supplier has no row.
TEST_F(AlbaranCompraPaginaTest, APageReadSupplierHoldsWhatItsOwnLoadGives) {
  Fichero("P001", "condiciones.pdf");
  Exec("UPDATE PROVEEDOR SET FORMAPAGO_ = 2, ENTIDAD_PAGO = 21, SUCURSAL_PAGO = 1234, CUENTA_PAGO = 99 "
       "WHERE PROVEEDOR_ = 'P002'");
  Exec("INSERT INTO CONTACTOPROV (PROVEEDOR_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES ('P002', 4, 'Joana')");
  Fichero("P002", "tarifa.pdf");
  Fichero("P002", "catalogo.pdf");
  const struct {
    std::int32_t numero;
    const char* proveedor;
  } notas[] = {{1, "P001"}, {2, "P002"}, {3, "P001"}, {4, ""}, {5, "P002"}, {6, "NADA"}, {7, "P001"}};
  std::vector<std::int32_t> numeros;
  for (const auto& n : notas) {
    NotaGuardada(n.numero, n.proveedor);
    numeros.push_back(n.numero);
  }
  const auto pagina = DeUnaPagina(numeros);
  for (std::size_t i = 0; i < numeros.size(); ++i) {
    SCOPED_TRACE(notas[i].numero);
    TAlbaranCompra sola;
    sola.GetSerie().Datos().Serie = 1;
    sola.Datos().Numero = notas[i].numero;
    ASSERT_EQ(sola.Consultar(Query()), 1);
    EXPECT_EQ(Volcado(pagina[i]->GetProveedor()), Volcado(sola.GetProveedor()));
    EXPECT_EQ(pagina[i]->GetErrorLectura(), sola.GetErrorLectura());
  }
  // What the pin above compares is there to compare.
  const TProveedor& levante = pagina[0]->GetProveedor();
  EXPECT_EQ(levante.GetCID(), "A3-PRV-0001");
  EXPECT_EQ(levante.GetBanco().Datos().Bic, "CLEVESVVXXX");
  EXPECT_EQ(levante.Contactos().GetCount(), 2);
  EXPECT_EQ(levante.GetFicheros()->GetCount(), 1);
  const TProveedor& lisboa = pagina[1]->GetProveedor();
  EXPECT_EQ(lisboa.GetBancoPago().Datos().Entidad, 21);
  EXPECT_EQ(lisboa.Contactos().GetCount(), 1);
  EXPECT_EQ(lisboa.GetFicheros()->GetCount(), 2);
  EXPECT_FALSE(pagina[5]->GetProveedor().GetCargado()) << "no row";
}

// A page of notes reads their suppliers, with their contacts and files, in as
// many statements for 2 notes of 2 suppliers as for 64 of 64, each note then
// holding its own.
TEST_F(AlbaranCompraPaginaTest, APageReadsItsSuppliersInStatementsThatDoNotGrowWithThem) {
  constexpr int kProvincias[] = {8, 28, 29};
  std::vector<std::int32_t> numeros;
  for (int i = 0; i < 64; ++i) {
    const std::string codigo = "S" + std::to_string(100 + i);
    Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, PROVINCIA_, PAIS_) VALUES ('" + codigo + "', 'Proveedor " +
         codigo + "', " + std::to_string(kProvincias[i % 3]) + ", 724)");
    Exec("INSERT INTO CONTACTOPROV (PROVEEDOR_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES ('" + codigo + "', 1, 'C" +
         codigo + "')");
    Fichero(codigo, codigo + ".pdf");
    NotaGuardada(100 + i, codigo);
    numeros.push_back(100 + i);
  }
  std::vector<std::unique_ptr<TAlbaranCompra>> dos, todas;
  const TSentenciasVistas deDos = SentenciasDe([&] { dos = DeUnaPagina({numeros[0], numeros[1]}); });
  const TSentenciasVistas deTodas = SentenciasDe([&] { todas = DeUnaPagina(numeros); });
  EXPECT_EQ(deTodas, deDos.cuenta) << ::testing::PrintToString(deTodas);
  ASSERT_EQ(todas.size(), numeros.size());
  for (std::size_t i = 0; i < todas.size(); ++i) {
    const TProveedor& p = todas[i]->GetProveedor();
    const std::string codigo = "S" + std::to_string(100 + i);
    EXPECT_EQ(p.Datos().Nombre, "Proveedor " + codigo);
    ASSERT_EQ(p.Contactos().GetCount(), 1) << codigo;
    EXPECT_EQ(p.Contactos().GetItem(0).DatosContacto().Nombre, "C" + codigo);
    ASSERT_EQ(p.GetFicheros()->GetCount(), 1) << codigo;
    EXPECT_EQ(p.GetFicheros()->GetItem(0).GetDescripcion(), codigo + ".pdf");
  }
}

// A page whose suppliers' files cannot be read (their table dropped, in a
// database of the test's own): each note, order and proposal ends as its own
// load leaves it, read in part with its error and its supplier as far as that
// load read it; one without a supplier reads whole.
TEST(AlbaranCompraPaginaFallidaTest, ADocumentWhoseSupplierReadFailsEndsAsItsOwnLoad) {
  TCompanyTestDatabase db("compra_pagina_sin_ficheros_proveedor");
  db.Exec("DROP TABLE FICHERO_PROVEEDOR");
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  db.Exec("UPDATE OR INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Almacén 01') MATCHING (ALMACEN_)");
  const auto marcas = [](const TDocumento& d) {
    return std::to_string(d.GetNuevo()) + std::to_string(d.GetModificado()) + " '" +
           d.GetErrorLectura() + "'";
  };
  const auto comprobar = [&](auto tipo, int clase) {
    using D = typename decltype(tipo)::type;
    const std::vector<std::int32_t> numeros{1, 2, 3, 4};
    const char* proveedores[] = {"P001", "P002", "P001", nullptr};
    for (std::size_t i = 0; i < numeros.size(); ++i)
      db.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_) VALUES (" +
              std::to_string(clase) + ", 1, " + std::to_string(numeros[i]) + ", " +
              (proveedores[i] == nullptr ? std::string("NULL") : std::string("'") + proveedores[i] + "'") +
              ", '01')");
    const auto pagina = AlbaranCompraPaginaTest::DeUnaPaginaEn<D>(db.Query(), numeros);
    for (std::size_t i = 0; i < numeros.size(); ++i) {
      SCOPED_TRACE(numeros[i]);
      D sola;
      sola.GetSerie().Datos().Serie = 1;
      sola.Datos().Numero = numeros[i];
      ASSERT_EQ(sola.Consultar(db.Query()), 1);
      EXPECT_EQ(sola.GetErrorLectura().empty(), proveedores[i] == nullptr) << sola.GetErrorLectura();
      EXPECT_EQ(marcas(*pagina[i]), marcas(sola));
      EXPECT_EQ(Volcado(pagina[i]->GetProveedor()), Volcado(sola.GetProveedor()));
    }
  };
  {
    SCOPED_TRACE("notes");
    comprobar(std::type_identity<TAlbaranCompra>{}, 10);
  }
  {
    SCOPED_TRACE("orders");
    comprobar(std::type_identity<TPedidoCompra>{}, 9);
  }
  {
    SCOPED_TRACE("proposals");
    comprobar(std::type_identity<TPropuestaCompra>{}, 8);
  }
  db.Transaction().Rollback();
}

}  // namespace
