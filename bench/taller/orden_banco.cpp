/*
 * Builds the workshop data of the repair-order benchmarks and writes the same order content in two
 * ways. The seed statements come first, since both writers name the customer, warehouse, articles,
 * machine, item and job codes they insert. One writer fills an order object and saves it in a
 * transaction of its own; the other runs prepared inserts in the caller's transaction and counts
 * them. The two must keep the same quantities, prices and codes, or the times measured beside each
 * other no longer stand for the same work.
 */
#include "bench/taller/orden_banco.h"

#include "business/catalogue/almacen.h"
#include "business/production/item_maquinaria.h"
#include "business/production/item_proceso_varios.h"
#include "business/production/orden_reparacion.h"
#include "business/production/trabajo_reparacion.h"

namespace orden_banco {

std::vector<std::string> SentenciasTaller() {
  std::vector<std::string> filas = {
      "INSERT INTO SERIE (SERIE_, SIGORDENREPARACION) VALUES (5, 1)",
      "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Taller')",
      "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (901, 'Cliente del taller')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, AFECTA_STOCK) VALUES ('MAT', 'Recambio', 'UD', 'S')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, AFECTA_STOCK) VALUES ('MO', 'Mano de obra', 'UD', 'N')",
      "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('MAT', '01', 1000000)",
      "INSERT INTO MAQUINA (MAQUINA_, DESCRIPCION, COSTE, TARIFA) VALUES ('MAQ', 'Elevador', 10, 20)",
      "INSERT INTO ITEMPROCESOVARIOS (ITEMPROCESOVARIOS_, DESCRIPCION, COSTE, TARIFA) VALUES ('ITEM', 'Varios', 1, 2)"};
  // Job codes are seeded only up to kTrabajos, so an order with more jobs than that would use
  // codes without a row here.
  for (int t = 1; t <= kTrabajos; ++t)
    filas.push_back("INSERT INTO TRABAJO_REPARACION (TRABAJO_, DESCRIPCION, ARTICULO_, ACTIVO) VALUES (" +
                    std::to_string(t) + ", 'Trabajo', 'MO', 'S')");
  return filas;
}

// Opens and commits its own transaction on `c`, so the caller must not have one open there.
void GuardarOrden(TConexionEmpresa& c, int serie, int numero, int trabajos, int porTipo) {
  c.t.StartTransaction();
  TOrdenReparacion o;
  o.GetSerie().Datos().Serie = serie;
  o.Datos().Numero = numero;
  o.NumeroCliente() = 901;
  o.GetAlmacen().Datos().Almacen = "01";
  for (int codigo = 1; codigo <= trabajos; ++codigo) {
    TTrabajoReparacion& t = o.NuevoTrabajo();
    t.SetTrabajo(codigo);
    t.GetArticulo().Datos().Articulo = "MO";
    for (int i = 0; i < porTipo; ++i) {
      TLineaMateriaPrima& m = t.NuevaLineaMateriaPrima();
      m.GetArticulo().Datos().Articulo = "MAT";
      // The key has to be set before this load, which looks the article up by it.
      m.GetArticulo().ConsultarCompleto(c.query, true);
      m.GetAlmacen().Datos().Almacen = "01";
      // Quantities run from 1 to `porTipo`: with 10 lines, a job takes 1 + 2 + ... + 10 = 55 units
      // of MAT.
      m.Datos().Cantidad = 1 + i;
      m.Datos().PrecioVenta = 2.5;
      TLineaMaquinaria& q = t.NuevaLineaMaquinaria();
      q.GetItem().SetClave("MAQ");
      q.Datos().Cantidad = 1;
      q.Datos().VentaUd = 20;
      TLineaManoObra& mo = t.NuevaLineaManoObra();
      mo.GetOperario().DatosUsuario().Vendedor = "01";
      mo.Datos().Cantidad = 2;
      TLineaOtros& v = t.NuevaLineaOtros();
      v.GetItem().SetClave("ITEM");
      v.Datos().Cantidad = 3;
    }
  }
  o.Guardar(c.sql);
  c.t.Commit();
}

// Reads the first three entries of `clave` by position and leaves `tra` open for the caller to
// end. The result is trabajos * (1 + porTipo * 4), or * 5 with stock: 20 jobs of 10 lines give 820
// or 1,020.
int InsertarTrabajos(TConexionCruda& crudo, Firebird::ITransaction* tra, const std::vector<std::string>& clave,
                     bool stock, int trabajos, int porTipo) {
  int sentencias = 0;
  auto& trabajo = crudo.Preparada(
      "INSERT INTO ORDEN_TRABAJO (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN, COSTETOTAL, VENTATOTAL, OBSERVACIONES, "
      "CONCEPTO_FACTURA, COMENTARIO_FACTURA, TEXTOAMP_FACTURA) VALUES (?, ?, ?, ?, ?, 0, 0, '', '', '', '')");
  auto& materia = crudo.Preparada(
      "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, ALMACEN_, CANTIDAD, PRECIOVENTA, "
      "TRABAJO_) VALUES (?, ?, ?, ?, 'MAT', '01', ?, 2.5, ?)");
  auto& existencias =
      crudo.Preparada("UPDATE ARTALMACEN SET STOCK = STOCK - ? WHERE ARTICULO_ = 'MAT' AND ALMACEN_ = '01'");
  // These three inserts take the same five parameters in the same order, which lets one loop write
  // them all. The pointers rely on the statements staying in place inside `crudo` while others are
  // prepared.
  std::vector<TConexionCruda::TSentencia*> costes;
  for (const char* texto :
       {"INSERT INTO ORDEN_TRABAJO_MAQ (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN, MAQUINA_, CANTIDAD, VENTAUD) "
        "VALUES (?, ?, ?, ?, ?, 'MAQ', 1, 20)",
        "INSERT INTO ORDEN_TRABAJO_MO (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN, VENDEDOR_, CANTIDAD) "
        "VALUES (?, ?, ?, ?, ?, '01', 2)",
        "INSERT INTO ORDEN_TRABAJO_OT (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN, ITEMPROCESOVARIOS_, CANTIDAD) "
        "VALUES (?, ?, ?, ?, ?, 'ITEM', 3)"})
    costes.push_back(&crudo.Preparada(texto));
  for (int t = 1; t <= trabajos; ++t) {
    const std::string codigo = std::to_string(t);
    // The job's code also serves as its line number, so jobs sort in code order.
    trabajo.Escribir(tra, {clave[0], clave[1], clave[2], codigo, codigo});
    ++sentencias;
    for (int i = 1; i <= porTipo; ++i) {
      const std::string numLin = std::to_string(t * 1000 + i);
      materia.Escribir(tra, {clave[0], clave[1], clave[2], numLin, std::to_string(i), codigo});
      for (auto* coste : costes) coste->Escribir(tra, {clave[0], clave[1], clave[2], codigo, numLin});
      sentencias += 4;
      if (stock) {
        // Takes off the quantity just inserted; every such update hits the same MAT row of
        // warehouse 01.
        existencias.Escribir(tra, {std::to_string(i)});
        ++sentencias;
      }
    }
  }
  return sentencias;
}

}  // namespace orden_banco
