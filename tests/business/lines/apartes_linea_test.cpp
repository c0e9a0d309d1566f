// A line's point-of-sale values and commercial terms, held apart and made on
// their first write: what the record declarations read and write through them,
// and that a read, or a write of a default, never makes them.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <variant>

#include "business/core/aparte.h"
#include "business/lines/linea_almacen.h"
#include "business/lines/linea_venta.h"

namespace {

struct TValores {
  double numero = 0;
  std::int32_t entero = -1;
  std::string texto;
};

TEST(TAparte, ReadsTheDefaultsWithoutMakingAndCopiesDeep) {
  TAparte<TValores> a;
  EXPECT_EQ(a->entero, -1);
  EXPECT_TRUE(a->texto.empty());
  EXPECT_FALSE(a.Hecho()) << "a read made it";
  a.Poner(&TValores::entero, -1);
  a.Poner(&TValores::numero, 0.0);
  a.Poner(&TValores::texto, "");
  EXPECT_FALSE(a.Hecho()) << "a default made it";
  TAparte<TValores> copia = a;
  EXPECT_FALSE(copia.Hecho());

  a.Poner(&TValores::numero, -0.0);  // not the default 0: its sign is stored
  ASSERT_TRUE(a.Hecho());
  EXPECT_TRUE(std::signbit(a->numero));
  a.Poner(&TValores::texto, "x");
  copia = a;
  copia.Cambiar().texto = "y";
  EXPECT_EQ(a->texto, "x");
  EXPECT_EQ(copia->texto, "y");
  // Once made, a default is written like any value.
  a.Poner(&TValores::texto, "");
  EXPECT_TRUE(a->texto.empty());
}

// One column of a declaration bound through a holder and a value other than its
// default.
struct TCasoColumna {
  const char* columna;
  TValorCampo valor;
};

// Reading NULL or the default leaves the holder unmade and writes as before;
// another value makes it and is written back as read.
template <class L, class H>
void ExpectColumnas(const TDeclaracion& declaracion, std::initializer_list<TCasoColumna> casos, H hecho) {
  for (const auto& c : casos) {
    const TColumna* columna = declaracion.Columna(c.columna);
    ASSERT_NE(columna, nullptr) << c.columna;
    L linea;
    const TValorCampo antes = columna->escribir(linea);
    columna->leer(linea, TValorCampo());
    columna->leer(linea, antes);
    EXPECT_FALSE(hecho(linea)) << c.columna << ": a default read made the holder";
    EXPECT_EQ(columna->escribir(linea), antes) << c.columna;
    columna->leer(linea, c.valor);
    EXPECT_TRUE(hecho(linea)) << c.columna;
    EXPECT_EQ(columna->escribir(linea), c.valor) << c.columna;
  }
}

TEST(ApartesLinea, TheWarehouseLineBindsItsTermsAndPointOfSaleValuesThroughTheirHolders) {
  ExpectColumnas<TLineaAlmacen>(TLineaAlmacen::Declaracion(),
                                {{"DTO2", 2.5},
                                 {"IMPDTO4", 0.4},
                                 {"PORRETENCION", 15.0},
                                 {"IMPORTETASAS", 1.25},
                                 {"IVA_TASAS", 21.0},
                                 {"descripcion_tasa", std::string("Ecotasa")},
                                 {"RETO_TIPOPER", std::string("02")},
                                 {"TARIFA", std::string("T2")}},
                                [](const TLineaAlmacen& l) { return l.Datos().Comercial.Hecho(); });
  ExpectColumnas<TLineaAlmacen>(TLineaAlmacen::Declaracion(),
                                {{"TFIDE_PUNTOS_CANJEADOS", std::int64_t{30}},
                                 {"RAPEL_GENERADO", 1.5},
                                 {"RAPEL_CODIGO", std::int64_t{4}}},
                                [](const TLineaAlmacen& l) { return l.Datos().TPV.Hecho(); });
}

TEST(ApartesLinea, ThePointOfSaleRowBindsItsValuesThroughTheHolder) {
  ExpectColumnas<TLineaVenta>(TLineaVenta::Declaracion(),
                              {{"CODBARRAS", std::string("8400000000017")},
                               {"CODTARIFA", std::string("TAR2")},
                               {"ID_TERMINAL_LIN", std::string("T1")},
                               {"UDS_COMANDA", 3.0},
                               {"SERIE_TICKET", std::int64_t{2}},
                               {"CITA_", std::int64_t{5}},
                               {"PARTEDEMENU", std::string("S")},
                               {"LIN_ANULADA", std::int64_t{1}}},
                              [](const TLineaVenta& l) { return l.Datos().TPV.Hecho(); });
}

}  // namespace
