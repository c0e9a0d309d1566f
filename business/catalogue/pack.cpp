/*
 * Supplies the pack's table declaration and SQL texts to the shared kit code, which runs them.
 * Consultar gives ConsultarKit the joined select, whose column aliases are named again in
 * TSelectKit so that the kit code can find the key, component and factor; CargarComponentes passes
 * a narrower select over ARTPACK.
 */
#include "business/catalogue/pack.h"

const TRegistro<TPack>& TPack::Declaracion() {
  static const auto d = DeclararKit<TPack>(
      {.nombre = "Pack de artículos", .codigoEntidad = "PACKAR", .longitudCodigo = 14}, "PACK", "PACK_", "P");
  return d;
}

TPack::TPack() : TPack(Declaracion()) {}

// Clearing waits until TKit is built, because only then does a virtual call to Defectos reach the
// pack's own defaults.
TPack::TPack(const TDeclaracion& declaracion) : TKit(declaracion) { TPack::Limpiar(); }

TPack::~TPack() = default;

const TKit::TSelectKit& TPack::SelectKit() {
  // The outer joins keep a pack without components: it still gives one row, with APARTICULO_ null.
  static const TSelectKit select{
      .columnas = "SELECT P.PACK_ AS PPACK_, P.NOMBRE AS PNOMBRE, AP.ARTICULO_ AS APARTICULO_, AP.MAGNITUD_ AS "
                  "APMAGNITUD_, AP.IVA_ AS APIVA_, AP.SUBFAMILIA_ AS APSUBFAMILIA_, AP.FAMILIA_ AS APFAMILIA_, "
                  "AP.PROVEEDOR_ AS APPROVEEDOR_, AP.FACTOR AS APFACTOR, ",
      .desde = "FROM PACK P LEFT OUTER JOIN ARTPACK AP ON P.PACK_=AP.PACK_ LEFT OUTER JOIN ARTICULO A ON "
               "A.ARTICULO_=AP.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_",
      .filtro = "WHERE P.PACK_ = :pack_",
      .clave = "P.PACK_",
      .codigo = "PPACK_",
      .componente = "APARTICULO_",
      .factor = "APFACTOR",
      .orden = "AP.RDB$DB_KEY"};
  return select;
}

int TPack::Consultar(TIBQuery& query) { return ConsultarKit(query, SelectKit()); }

int TPack::CargarComponentes(TIBQuery& query) {
  return CargarComponentesKit(query,
                              "SELECT AP.*, A.AFECTA_STOCK FROM ARTPACK AP JOIN ARTICULO A ON "
                              "AP.ARTICULO_=A.ARTICULO_ WHERE PACK_ = :pack_ ORDER BY pack_, articulo_");
}

TPack& TPack::Copiar(const TPack& origen) {
  CopiarKit(origen);
  return *this;
}
