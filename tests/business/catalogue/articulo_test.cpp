/*
 * Pins down the state of an article when new, after Limpiar and after Copiar, and how it shares
 * classification objects with its holder. Llenar gives an article recognisable content built from
 * a code, so that later checks can tell cleared, kept and copied values apart. The clear and copy
 * tests act once and then run a table of named checks on the result. Ownership is the common
 * thread: subfamily, family, unit and supplier live in the holder and the article points at them,
 * while its lists and fee must not depend on a copy's source.
 */
#include "business/catalogue/articulo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "business/catalogue/alergeno.h"
#include "business/catalogue/almacen.h"
#include "business/catalogue/codigo_barras.h"
#include "business/catalogue/extra_articulo.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/grupo_extra_articulo.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/objetos_articulo.h"
#include "business/catalogue/ref_proveedor.h"
#include "business/parties/proveedor.h"
#include "business/catalogue/impresora.h"
#include "business/catalogue/monitor_cocina.h"
#include "business/pricing/oferta_dto.h"
#include "business/pricing/tasa.h"
#include "tests/business/catalogue/base_datos_catalogo.h"

namespace {

// TDateTime counts days, so 1.0 / 24 / 60 is one minute. The absolute value accepts a stamp
// slightly on either side of the present.
bool Ahora(TDateTime t) { return std::fabs(t - Now()) < 1.0 / 24 / 60; }

// Fills every part of `a` that Limpiar and Copiar deal with.
void Llenar(ArticuloConObjetos& ao, const std::string& codigo) {
  TArticulo& a = ao.articulo;
  TDatosArticulo& d = a.Datos();
  d.Articulo = codigo;
  d.Nombre = "Nombre " + codigo;
  d.Tarifa1 = 10;
  d.MargenComT3S = 4;
  d.Factor = 6;
  d.ColorBoton = 255;
  d.Fuente = {"Arial", 16, 12, TEstiloFuente::Cursiva};
  d.IvaIncPrecios = true;
  d.IncPrecio = 0.75;
  d.Perfil = "BARRA";
  d.PorDtoMaximo = 15;
  d.OrdArt = 4;
  d.NumLinComanda = 7;
  d.Facturable = 'N';
  d.FormulaStock = "p1*p2";
  // Fixed dates far from the present: Copiar must carry them over unchanged and Limpiar must
  // replace them, which Ahora can then tell.
  d.TimeUpdate = 45000;
  d.FechaAlta = 44000;
  d.ExtrasAuto = false;
  d.AfectaStock = false;
  d.Cantidad = 3;
  a.SetEntero1(5);
  a.SetEntero2(6);
  ao.objetos.SubFamilia().Datos().SubFamilia = "S" + codigo;
  // Two families on purpose, one hanging from the subfamily and one from the article; different
  // codes reveal a mix-up.
  ao.objetos.FamiliaSubFamilia().Datos().Familia = "F" + codigo;
  ao.objetos.Familia().Datos().Familia = "G" + codigo;
  ao.objetos.Iva().Datos().Iva = 1;
  ao.objetos.Magnitud().Datos().Magnitud = "UD";
  ao.objetos.Proveedor().Datos().Proveedor = "P" + codigo;
  a.GetIvaCompra().Datos().Iva = 2;
  a.GetMarca().Datos().Marca = "M" + codigo;
  a.GetPropiedades().Agregar(std::make_unique<TPropiedad>()).Datos().Propiedad = "TALLA";
  for (const char* almacen : {"01", "02"}) {
    TAlmacen& fila = a.Almacenes().Agregar(std::make_unique<TAlmacen>());
    fila.Datos().Almacen = almacen;
    fila.Datos().Stock = 5;
    // The row names its article through a back pointer. Copiar has to point the copied rows at the
    // target, or they would go on naming the source.
    fila.SetArticulo(&a);
  }
  a.GetDesgloses().Agregar(std::make_unique<TDesglose>()).Datos().Desglose = 2;
  // The fee is optional: GetTasa is null until one is created.
  TTasa& tasa = a.CrearTasa();
  tasa.Datos().Tasa = 3;
  tasa.Datos().NombreTasa = "Tasa " + codigo;
  tasa.GetIvaVenta().Datos().Iva = 4;
  a.CodigosBarras().Agregar(std::make_unique<TCodigoBarras>()).Datos().Codigo = "CB" + codigo;
  a.RefsProveedor().Agregar(std::make_unique<TRefProveedor>()).Datos().RefArticulo = "R" + codigo;
  // An empty offer is enough, because the tests here only count offers.
  a.Ofertas().Agregar(std::make_unique<TOfertaDto>());
  TExtraArticulo& extra = a.Extras().Agregar(std::make_unique<TExtraArticulo>());
  extra.CrearArticulo().Datos().Nombre = "Extra " + codigo;
  a.GruposExtra().Agregar(std::make_unique<TGrupoExtraArticulo>()).Datos().GrupoExtra = "GE" + codigo;
  a.Impresoras().Agregar(std::make_unique<TImpresora>()).DatosDispositivo().Codigo = "IMP" + codigo;
  a.MonitoresCocina().Agregar(std::make_unique<TMonitorCocina>()).DatosDispositivo().Codigo = "MON" + codigo;
  a.Alergenos().Agregar(std::make_unique<TAlergeno>()).DatosDispositivo().Codigo = "AL" + codigo;
}

TEST(ArticuloTest, NewArticleDefaults) {
  TArticulo a;
  const TDatosArticulo& d = a.Datos();
  EXPECT_EQ(d.Factor, 1);
  EXPECT_EQ(d.FactorCompra, 1);
  EXPECT_EQ(d.PorDtoMaximo, -1);
  EXPECT_EQ(d.OrdArt, 1);
  EXPECT_TRUE(d.ExtrasAuto);
  EXPECT_TRUE(d.AfectaStock);
  EXPECT_EQ(d.Facturable, 'S');
  EXPECT_EQ(d.Cantidad, 1);
  EXPECT_EQ(d.NumLinComanda, -1);
  EXPECT_EQ(d.ColorBoton, 6671237);
  EXPECT_TRUE(Ahora(d.FechaAlta));
  // A new article has no update time, whereas Limpiar stamps this date as well as FechaAlta.
  EXPECT_EQ(d.TimeUpdate, 0);
  EXPECT_FALSE(d.Sincronizado);
  EXPECT_EQ(a.GetTasa(), nullptr);
  EXPECT_EQ(a.GetSubFamilia(), nullptr) << "held objects are attached by the holder";
  EXPECT_EQ(a.GetDesgloses().GetArticulo(), &a);
  // A fresh purchase VAT holds -1 but a cleared one holds 0, so the two states must not be taken
  // for the same value.
  EXPECT_EQ(a.GetIvaCompra().Datos().Iva, -1);
  EXPECT_EQ(a.Identidad().tabla, "ARTICULO");
  EXPECT_EQ(a.Identidad().longitudCodigo, 14);
  ASSERT_NE(a.GetFicheros(), nullptr);
  // Clearing an empty list must return 0. The state flags are read after these calls, so emptying
  // lists must not change them either.
  for (int n : {a.LimpiarAlmacenes(), a.LimpiarCodigosBarras(), a.LimpiarOfertas(), a.LimpiarRefsProveedor(),
                a.LimpiarExtras(), a.LimpiarGruposExtra(), a.LimpiarImpresoras(), a.LimpiarMonitoresCocina(),
                a.LimpiarAlergenos()})
    EXPECT_EQ(n, 0);
  EXPECT_TRUE(a.GetNuevo());
  EXPECT_FALSE(a.GetCargado());
}

// One named group of checks. A failed ASSERT returns from its own lambda only, so the remaining
// groups still run.
struct Caso {
  const char* que;
  // The holder is passed too, because some checks compare the article's pointers with the
  // addresses of the holder's objects.
  std::function<void(const TArticulo&, const ArticuloConObjetos&)> comprobar;
};

// A cleared article is not quite a new one: some display and price settings and the allergens
// outlive the clear, and the update time is stamped.
TEST(ArticuloTest, Limpiar) {
  ArticuloConObjetos ao;
  Llenar(ao, "1");
  TArticulo& a = ao.articulo;
  // Both flags are set opposite to the state expected after the clear, so the last group proves
  // that Limpiar resets them.
  a.SetCargado(true);
  a.SetNuevo(false);
  // The address is taken before the clear, to show later that the same object is still there and
  // not an equal replacement.
  const TAlergeno* alergeno = &a.GetAlergeno(0);
  a.Limpiar();
  const Caso casos[] = {
      {"record back to its defaults",
       [](const TArticulo& a, const ArticuloConObjetos&) {
         const TDatosArticulo& d = a.Datos();
         EXPECT_EQ(d.Articulo, "");
         EXPECT_EQ(d.Tarifa1, 0);
         EXPECT_EQ(d.Factor, 1);
         EXPECT_EQ(d.PorDtoMaximo, -1);
         EXPECT_EQ(d.OrdArt, 1);
         EXPECT_EQ(d.NumLinComanda, -1);
         EXPECT_EQ(d.Facturable, 'S');
         EXPECT_TRUE(d.ExtrasAuto);
         EXPECT_TRUE(d.AfectaStock);
         EXPECT_EQ(d.Cantidad, 1);
         EXPECT_EQ(d.FormulaStock, "");
         EXPECT_FALSE(d.IvaIncPrecios);
         // Llenar sets 5 and 6, so the sum would be 11 if neither were cleared.
         EXPECT_EQ(a.GetEntero1() + a.GetEntero2(), 0);
       }},
      {"dates stamped with the call",
       [](const TArticulo& a, const ArticuloConObjetos&) {
         EXPECT_TRUE(Ahora(a.Datos().FechaAlta));
         EXPECT_TRUE(Ahora(a.Datos().TimeUpdate));
       }},
      {"button colour, font, increment and profile kept",
       [](const TArticulo& a, const ArticuloConObjetos&) {
         EXPECT_EQ(a.Datos().ColorBoton, 255);
         EXPECT_EQ(a.Datos().Fuente.Nombre, "Arial");
         EXPECT_EQ(a.Datos().Fuente.Estilo, TEstiloFuente::Cursiva);
         EXPECT_EQ(a.Datos().IncPrecio, 0.75);
         EXPECT_EQ(a.Datos().Perfil, "BARRA");
       }},
      {"fee freed, lists emptied, allergens kept",
       [alergeno](const TArticulo& a, const ArticuloConObjetos&) {
         EXPECT_EQ(a.GetTasa(), nullptr);
         for (int n : {a.Almacenes().GetCount(), a.CodigosBarras().GetCount(), a.Ofertas().GetCount(),
                       a.RefsProveedor().GetCount(), a.Extras().GetCount(), a.GruposExtra().GetCount(),
                       a.Impresoras().GetCount(), a.MonitoresCocina().GetCount(), a.GetDesgloses().GetCount(),
                       a.GetPropiedades().GetCount()})
           EXPECT_EQ(n, 0);
         ASSERT_EQ(a.Alergenos().GetCount(), 1);
         EXPECT_EQ(&a.GetAlergeno(0), alergeno);
       }},
      {"held and owned objects cleared, still attached",
       [](const TArticulo& a, const ArticuloConObjetos& ao) {
         // Limpiar empties the content but must keep the link to the holder's object. The cast
         // only serves to call SubFamilia() on a const holder and take the address; nothing is
         // changed through it.
         EXPECT_EQ(a.GetSubFamilia(), &const_cast<TObjetosArticulo&>(ao.objetos).SubFamilia());
         EXPECT_EQ(a.GetSubFamilia()->Datos().SubFamilia, "");
         // The clear reaches through the subfamily to its family, F1, as well as the article's own
         // family, G1, on the next line.
         EXPECT_EQ(a.GetSubFamilia()->GetFamilia()->Datos().Familia, "");
         EXPECT_EQ(a.GetFamilia()->Datos().Familia, "");
         EXPECT_EQ(a.GetIva()->Datos().Iva, 0);
         EXPECT_EQ(a.GetMagnitud()->Datos().Magnitud, "");
         EXPECT_EQ(a.GetProveedor()->Datos().Proveedor, "");
         EXPECT_EQ(a.GetIvaCompra().Datos().Iva, 0);
         EXPECT_EQ(a.GetMarca().Datos().Marca, "");
       }},
      {"state new", [](const TArticulo& a, const ArticuloConObjetos&) { ExpectFlags(a, {true, false, false}, "cleared"); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    c.comprobar(a, ao);
  }
}

// Target and source are filled with D and O, so a code ending in O was copied and one ending in D
// was kept.
TEST(ArticuloTest, Copiar) {
  auto destino = std::make_unique<ArticuloConObjetos>();
  Llenar(*destino, "D");
  // These fields must survive the copy, so they get values other than the source's Arial, BARRA,
  // 0.75 and true; with equal values a wrongful copy would go unnoticed.
  destino->articulo.Datos().Fuente = {"Courier", 1, 9, TEstiloFuente::Negrita};
  destino->articulo.Datos().Perfil = "SALA";
  destino->articulo.Datos().IncPrecio = 0;
  destino->articulo.Datos().IvaIncPrecios = false;
  // A fresh article is new, so marking the target otherwise lets the last group show that Copiar
  // does not touch its state.
  destino->articulo.SetNuevo(false);
  // Compared by address afterwards: the target must keep this very bar code object.
  const TCodigoBarras* codigoPropio = &destino->articulo.CodigosBarras().GetItem(0);
  {
    auto origen = std::make_unique<ArticuloConObjetos>();
    Llenar(*origen, "O");
    // A source row that names its article: the copy must not copy the article
    // into the rows' owner again and again.
    destino->articulo.Copiar(origen->articulo);
    // The source goes first: nothing of the copy may point into it.
  }
  const TArticulo& a = destino->articulo;
  const Caso casos[] = {
      {"record copied",
       [](const TArticulo& a, const ArticuloConObjetos&) {
         const TDatosArticulo& d = a.Datos();
         EXPECT_EQ(d.Articulo, "O");
         EXPECT_EQ(d.Nombre, "Nombre O");
         EXPECT_EQ(d.MargenComT3S, 4);
         EXPECT_EQ(d.ColorBoton, 255);
         // The dates travel as they are; unlike Limpiar, Copiar does not stamp the moment of the
         // call.
         EXPECT_EQ(d.FechaAlta, 44000);
         EXPECT_EQ(d.TimeUpdate, 45000);
         EXPECT_EQ(d.FormulaStock, "p1*p2");
         EXPECT_EQ(d.Facturable, 'N');
         EXPECT_EQ(d.NumLinComanda, 7);
         EXPECT_FALSE(d.AfectaStock);
         EXPECT_EQ(a.GetEntero1(), 5);
         EXPECT_EQ(a.GetEntero2(), 6);
       }},
      {"font, price options, increment and profile kept",
       [](const TArticulo& a, const ArticuloConObjetos&) {
         EXPECT_EQ(a.Datos().Fuente.Nombre, "Courier");
         EXPECT_FALSE(a.Datos().IvaIncPrecios);
         EXPECT_EQ(a.Datos().IncPrecio, 0);
         EXPECT_EQ(a.Datos().Perfil, "SALA");
       }},
      {"fee deep-copied",
       [](const TArticulo& a, const ArticuloConObjetos&) {
         // The ASSERT ends this group before a null fee is dereferenced. The VAT inside the fee is
         // checked too, as a shallow copy would leave it behind in the destroyed source.
         ASSERT_NE(a.GetTasa(), nullptr);
         EXPECT_EQ(a.GetTasa()->Datos().NombreTasa, "Tasa O");
         EXPECT_EQ(a.GetTasa()->GetIvaVenta().Datos().Iva, 4);
       }},
      {"bar codes, supplier references and offers not copied",
       [codigoPropio](const TArticulo& a, const ArticuloConObjetos&) {
         // One entry, still CBD: the source's bar code is neither appended nor put in place of the
         // target's.
         ASSERT_EQ(a.CodigosBarras().GetCount(), 1);
         EXPECT_EQ(&a.CodigosBarras().GetItem(0), codigoPropio);
         EXPECT_EQ(a.CodigosBarras().GetItem(0).Datos().Codigo, "CBD");
         ASSERT_EQ(a.RefsProveedor().GetCount(), 1);
         EXPECT_EQ(a.RefsProveedor().GetItem(0).Datos().RefArticulo, "RD");
         EXPECT_EQ(a.Ofertas().GetCount(), 1);
       }},
      {"every warehouse row and breakdown owned by the target",
       [](const TArticulo& a, const ArticuloConObjetos&) {
         // Two rows, not four: the source's rows replace the target's and keep their order, so
         // index 1 is warehouse 02.
         ASSERT_EQ(a.Almacenes().GetCount(), 2);
         for (const auto& fila : a.Almacenes()) {
           // A back pointer copied along with the row would name the destroyed source.
           EXPECT_EQ(fila->GetArticulo(), &a);
           EXPECT_EQ(fila->Datos().Stock, 5);
         }
         EXPECT_EQ(a.Almacenes().GetItem(1).Datos().Almacen, "02");
         EXPECT_EQ(a.GetDesgloses().GetArticulo(), &a);
         ASSERT_EQ(a.GetDesgloses().GetCount(), 1);
         EXPECT_EQ(a.GetDesglose(0).GetArticulo(), &a);
         EXPECT_EQ(a.GetDesglose(0).Datos().Desglose, 2);
       }},
      {"lists of the point of sale copied into objects of their own",
       [](const TArticulo& a, const ArticuloConObjetos&) {
         // An extra's description comes from the name of its article here, so this also proves
         // that the article inside the extra was copied.
         EXPECT_EQ(a.GetExtra(0).GetDescripcion(), "Extra O");
         EXPECT_EQ(a.GetGrupoExtra(0).Datos().GrupoExtra, "GEO");
         EXPECT_EQ(a.GetImpresora(0).DatosDispositivo().Codigo, "IMPO");
         EXPECT_EQ(a.GetMonitorCocina(0).GetCodigo().AsString(), "MONO");
         EXPECT_EQ(a.GetAlergeno(0).DatosDispositivo().Codigo, "ALO");
         // Each of these lists had one entry on both sides, so a count of one rules out appending.
         for (int n : {a.Extras().GetCount(), a.GruposExtra().GetCount(), a.Impresoras().GetCount(),
                       a.MonitoresCocina().GetCount(), a.Alergenos().GetCount()})
           EXPECT_EQ(n, 1);
         EXPECT_EQ(a.GetPropiedades().GetItem(0).Datos().Propiedad, "TALLA");
       }},
      {"held objects take the source's content",
       [](const TArticulo& a, const ArticuloConObjetos& ao) {
         // The source's content goes into the holder's existing object; the pointer must not move
         // to the source's holder.
         EXPECT_EQ(a.GetSubFamilia(), &const_cast<TObjetosArticulo&>(ao.objetos).SubFamilia());
         EXPECT_EQ(a.GetSubFamilia()->Datos().SubFamilia, "SO");
         // The subfamily already had a family here, so that family receives FO from the source's
         // subfamily, independently of the article's GO.
         EXPECT_EQ(a.GetSubFamilia()->GetFamilia()->Datos().Familia, "FO");
         EXPECT_EQ(a.GetFamilia()->Datos().Familia, "GO");
         EXPECT_EQ(a.GetProveedor()->Datos().Proveedor, "PO");
         EXPECT_EQ(a.GetIvaCompra().Datos().Iva, 2);
         EXPECT_EQ(a.GetMarca().Datos().Marca, "MO");
       }},
      {"state untouched", [](const TArticulo& a, const ArticuloConObjetos&) { EXPECT_FALSE(a.GetNuevo()); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    c.comprobar(a, *destino);
  }
}

// The holder's supplier is built when first asked for; until then the code the
// article reads and writes, and a clear, stand for it.
TEST(ArticuloTest, TheSupplierIsBuiltWhenFirstAskedFor) {
  ArticuloConObjetos ao;
  ao.articulo.SetCodigoProveedor("P1");
  EXPECT_EQ(ao.articulo.CodigoProveedor(), "P1");
  // Neither writing nor reading the code has built the supplier. GetProveedor does so next, and
  // the code P1 has to reach the new object.
  EXPECT_FALSE(ao.objetos.ProveedorConstruido());
  ASSERT_NE(ao.articulo.GetProveedor(), nullptr);
  EXPECT_EQ(ao.articulo.GetProveedor(), &ao.objetos.Proveedor());
  EXPECT_EQ(ao.articulo.GetProveedor()->Datos().Proveedor, "P1");
  // Once the supplier exists it holds the code itself, so the setter must write through to it; a
  // code merely kept aside would leave P1 there.
  ao.articulo.SetCodigoProveedor("P2");
  EXPECT_EQ(ao.objetos.Proveedor().Datos().Proveedor, "P2");

  // A clear before the build: the supplier is built cleared, then takes a later code.
  ArticuloConObjetos limpio;
  limpio.articulo.SetCodigoProveedor("P3");
  // The order has to be respected when the supplier is built: the clear drops P3, and P4 is set on
  // top of the cleared object. Applying the clear last would lose P4.
  limpio.articulo.Limpiar();
  EXPECT_EQ(limpio.articulo.CodigoProveedor(), "");
  limpio.articulo.SetCodigoProveedor("P4");
  EXPECT_NE(limpio.articulo.GetProveedor()->Datos().FechaAlta, 0) << "a cleared supplier takes the moment";
  EXPECT_EQ(limpio.articulo.GetProveedor()->Datos().Proveedor, "P4");

  // Two articles of one holder share its supplier, whichever builds it.
  TArticulo otro;
  // Attached after the build: the second article reads P2 at once, and the P5 written through it
  // is seen by the first.
  ao.objetos.Adjuntar(otro);
  EXPECT_EQ(otro.CodigoProveedor(), "P2");
  otro.SetCodigoProveedor("P5");
  EXPECT_EQ(ao.articulo.CodigoProveedor(), "P5");
  ArticuloConObjetos compartido;
  TArticulo segundo;
  // Attached before the build: P6, written through one article, must be in the supplier built
  // through the other. P7 then shows that the first article follows the built object too.
  compartido.objetos.Adjuntar(segundo);
  compartido.articulo.SetCodigoProveedor("P6");
  EXPECT_EQ(segundo.GetProveedor()->Datos().Proveedor, "P6");
  compartido.articulo.SetCodigoProveedor("P7");
  EXPECT_EQ(segundo.CodigoProveedor(), "P7");

  // Copies: a source whose supplier is not built gives its code; a source
  // without one leaves the target without one.
  ArticuloConObjetos destino;
  ArticuloConObjetos origen;
  origen.articulo.SetCodigoProveedor("P8");
  destino.articulo.Copiar(origen.articulo);
  EXPECT_EQ(destino.articulo.CodigoProveedor(), "P8");
  TArticulo sinObjetos;
  // The source has no holder and thus no supplier, so the code must read empty instead of keeping
  // P8.
  destino.articulo.Copiar(sinObjetos);
  EXPECT_EQ(destino.articulo.GetProveedor(), nullptr);
  EXPECT_EQ(destino.articulo.CodigoProveedor(), "");
}

TEST(ArticuloTest, CopiarFollowsTheSourcesHeldObjects) {
  ArticuloConObjetos origen, destino;
  Llenar(origen, "O");
  origen.articulo.LiberarTasa();
  Llenar(destino, "D");

  // A source without unit: the target's link is cleared, its object stays its holder's.
  TArticulo sinObjetos;
  sinObjetos.Datos().Articulo = "SIN";
  destino.articulo.Copiar(sinObjetos);
  // Copying also removes: the fee that Llenar created is gone because the source has none.
  EXPECT_EQ(destino.articulo.GetTasa(), nullptr);
  EXPECT_EQ(destino.articulo.GetMagnitud(), nullptr);
  EXPECT_EQ(destino.articulo.GetSubFamilia(), nullptr);
  // Only the article's pointer was reset. The holder's unit keeps its content and can be attached
  // again by the next copy.
  EXPECT_EQ(destino.objetos.Magnitud().Datos().Magnitud, "UD");

  // Copying from an article with objects again attaches the holder's.
  destino.articulo.Copiar(origen.articulo);
  ASSERT_NE(destino.articulo.GetMagnitud(), nullptr);
  EXPECT_EQ(destino.articulo.GetMagnitud(), &destino.objetos.Magnitud());
  EXPECT_EQ(destino.articulo.GetSubFamilia()->Datos().SubFamilia, "SO");

  // A subfamily that lost its family gets the holder's, with the source's family.
  destino.objetos.SubFamilia().SetFamilia(nullptr);
  destino.articulo.Copiar(origen.articulo);
  ASSERT_NE(destino.objetos.SubFamilia().GetFamilia(), nullptr);
  EXPECT_EQ(destino.objetos.SubFamilia().GetFamilia(), &destino.objetos.FamiliaSubFamilia());
  // GO, not FO: the restored link is filled from the article's family, whereas a subfamily that
  // still has its family takes FO, as the Copiar test shows.
  EXPECT_EQ(destino.objetos.SubFamilia().GetFamilia()->Datos().Familia, "GO") << "the source article's family";

  // Copying into itself, or a row of one article from a row of another, leaves
  // everything in place.
  destino.articulo.Copiar(destino.articulo);
  // A self-copy that emptied the lists before reading them would leave no rows here.
  ASSERT_EQ(destino.articulo.Almacenes().GetCount(), 2);
  TAlmacen& fila = destino.articulo.Almacenes().GetItem(0);
  // Row 0 held 01 and takes 02 from the other article's second row. The row object stays where it
  // is, and its list neither grows nor shrinks.
  fila.Copiar(origen.articulo.Almacenes().GetItem(1));
  EXPECT_EQ(fila.Datos().Almacen, "02");
  EXPECT_EQ(destino.articulo.Almacenes().GetCount(), 2);
  EXPECT_EQ(&destino.articulo.Almacenes().GetItem(0), &fila);

  // A copy of a copy: the rows keep naming their own article.
  ArticuloConObjetos tercero;
  // The rows copied from name destino, itself a copy, so each new row must be pointed at tercero
  // rather than inherit the pointer.
  tercero.articulo.Copiar(destino.articulo);
  for (const auto& fila : tercero.articulo.Almacenes()) EXPECT_EQ(fila->GetArticulo(), &tercero.articulo);
}

}  // namespace
