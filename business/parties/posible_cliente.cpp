/*
 * Maps a prospect to its POSIBLECLIENTE row and handles its codes, loading, copying and insertion.
 * Reading goes through LeerConMarca, so a conversion failure is kept on the object instead of
 * leaving the read. The salesperson object is created with the prospect and reused from then on,
 * while clearing and copying must also cover the customer reference, province and country, which
 * lie outside the data struct.
 */
#include "business/parties/posible_cliente.h"

#include "business/parties/cliente.h"
#include "business/places/columnas_direccion.h"
#include "business/parties/columnas_tercero.h"
#include "business/parties/lectura_tercero.h"
#include "business/users/vendedor.h"
#include "platform/rtl/clock.h"

const TRegistro<TPosibleCliente>& TPosibleCliente::Declaracion() {
  using D = TDatosPosibleCliente;
  using P = TPosibleCliente;
  static const auto d = [] {
    TRegistro<P> r({.nombre = "Posible Cliente", .codigoEntidad = "POSCLI"}, "POSIBLECLIENTE");
    r.ClaveEntera("POSIBLECLIENTE_", &D::PosibleCliente)
        .Texto("TIPODOCUMENTO", &D::TipoDocumento).Opcional()
        .Texto("NIF", &D::Nif)
        .Texto("NOMBRE", &D::Nombre).EsDescripcion()
        .Texto("DIRECCION", &D::Direccion)
        .Texto("POBLACION", &D::Poblacion)
        .Texto("CPOSTAL", &D::CPostal);
    columnas_tercero::NombreLeido(r, "PROVINCIA", [](auto& p) -> auto& { return p.Datos().NombreProvincia; },
                                  [](auto& p) -> auto& { return p.GetProvincia().Datos().Nombre; });
    columnas_tercero::NombreLeido(r, "PAIS", [](auto& p) -> auto& { return p.Datos().NombrePais; },
                                  [](auto& p) -> auto& { return p.GetPais().Datos().Nombre; });
    columnas_direccion::Codigos(r);
    r.Texto("EMAIL", &D::Email)
        .Texto("NOMCOMERCIAL", &D::NomComercial)
        .Texto("TLFFIJO", &D::TlfFijo)
        .Texto("TLFMOVIL", &D::TlfMovil)
        .Texto("FAX", &D::Fax)
        .Texto("OBSERVACIONES", &D::Observaciones);
    columnas_tercero::Vendedor(r, "VENDEDOR_CLI", [](auto& p) -> auto& { return p.GetVendedor(); })
        .FechaCero("FECHAALTA", &D::FechaAlta)
        .Propia("CLIENTE_", TTipoColumna::CodigoEntero,
                [](P& p, const TValorCampo& v) {
                  // A null column assigns nothing, so the number already held survives the read.
                  if (!EsNulo(v)) p.NumeroCliente() = static_cast<std::int32_t>(EnteroDeValor(v));
                },
                [](const P& p) { return declaracion_detail::AValor(p.NumeroCliente(), TTipoColumna::CodigoEntero); });
    return r;
  }();
  return d;
}

// Clearing, copying and the column accessors use the salesperson without a null check, so it has
// to exist from construction.
TPosibleCliente::TPosibleCliente() : FVendedor(std::make_unique<TVendedor>()) {}

TPosibleCliente::~TPosibleCliente() = default;

void TPosibleCliente::TrasLimpiar() {
  Datos().FechaAlta = RelojActual().Now();
  LimpiarProvinciaPais();
  FVendedor->Limpiar();
  FCliente.Limpiar();
}

TPosibleCliente& TPosibleCliente::Copiar(const TPosibleCliente& origen) {
  // Copying onto itself stops here, before any member is touched.
  if (&origen == this) return *this;
  TObjetoDeclarado::Copiar(origen);
  FVendedor->Copiar(*origen.FVendedor);
  FCliente.Copiar(origen.FCliente);
  CopiarProvinciaPais(origen);
  return *this;
}

// Proposes the lowest free code by walking the stored keys in step with a candidate that starts at
// 1. With keys 1, 2 and 4 the candidate 3 is below 4 and is returned; with 1, 2 and 3 the walk
// reaches the end and gives 4. An empty table gives 1, and the candidate never passes
// kUltimoCodigo.
TVariant TPosibleCliente::NuevoCodigo(TIBQuery& query) {
  query.Close();
  // The ascending order is essential: a gap shows only as a key greater than the candidate.
  query.SQL().SetText("SELECT posiblecliente_ FROM posiblecliente ORDER BY posiblecliente_ ASC;");
  query.Open();
  std::int32_t codigo = 1;
  if (!query.IsEmpty()) {
    // Past the last row the cursor keeps that row's key, below the candidate.
    for (query.First(); codigo < kUltimoCodigo; query.Next(), ++codigo)
      if (codigo < query.Fields(0).AsInteger() || query.Eof()) break;
  }
  query.Close();
  return TVariant(std::int64_t{codigo});
}

void TPosibleCliente::LeerDeDataSet(TIBCustomStatement& dataset) {
  // The last argument asks for the state flags to be put back when the read fails.
  LeerConMarca(*this, dataset, "Posible Cliente", true);
}

int TPosibleCliente::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().SetText("SELECT * FROM POSIBLECLIENTE WHERE posiblecliente_ = :posiblecliente_");
  query.ParamByName("posiblecliente_").SetAsInteger(Datos().PosibleCliente);
  query.Open();
  const int filas = query.RecordCount();
  // When no row matches, the object stays as it was and only the returned 0 tells the caller.
  if (filas > 0) {
    query.First();
    // Emptied first because the read skips a null CLIENTE_, which could otherwise leave the
    // previous customer in place.
    FCliente.Limpiar();
    LeerDeDataSet(query);
    // Set after the read, so a row that was found counts as stored and unmodified even if a failed
    // read has just restored the earlier flags.
    SetNuevo(false);
    SetModificado(false);
  }
  query.Close();
  return filas;
}

int TPosibleCliente::Insertar(TIBSQL& sql) {
  // A date of 0 counts as not given and becomes the moment of insertion; any other value is kept.
  if (Datos().FechaAlta == 0) Datos().FechaAlta = RelojActual().Now();
  return TObjetoDeclarado::Insertar(sql);
}
