/*
 * Ties the rows of the company database list to their objects and builds the name a connection is
 * opened with. Loads and writes share one table of columns, in which the path and the logo go
 * through converters instead of plain fields. The path is normalised both when it is set and when
 * it is read back.
 */
#include "business/config/conexion_bd.h"


namespace {

// A logo that is not a picture leaves the logo as it was.
void LeerLogo(TConexionBD& c, const TValorCampo& v) {
  if (EsNulo(v)) return;
  try {
    c.Datos().LogoEmpresa = PictureFromStream(TextoDeValor(v));
  } catch (const std::exception&) {
  }
}

TValorCampo EscribirLogo(const TConexionBD& c) {
  const TPicture& logo = c.Datos().LogoEmpresa;
  return logo.Format() == TPictureFormat::None ? TValorCampo() : TValorCampo(logo.Data());
}

}  // namespace

const TRegistro<TConexionBD>& TConexionBD::Declaracion() {
  using D = TDatosConexionBD;
  static const auto d =
      TRegistro<TConexionBD>({.nombre = "Conexión BD"}, "CONEXIONBD")
          .ClaveEntera("ID", &D::ID)
          .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion()
          .Texto("IP", &D::IP)
          .Entero("PORT", &D::Port)
          .Propia("PATH", TTipoColumna::Texto, [](TConexionBD& c, const TValorCampo& v) { c.SetPath(TextoDeValor(v)); },
                  [](const TConexionBD& c) { return TValorCampo(c.GetPath()); })
          .Entero("PREFIJOCFG", &D::PrefijoCfg)
          .Propia("LOGOEMPRESA", TTipoColumna::Blob, LeerLogo, EscribirLogo).Opcional()
          .Entero("ORDEN", &D::Orden).SoloInsertar();
  return d;
}

std::string TConexionBD::NormalizarRuta(const std::string& ruta) {
  std::string sinComillas;
  sinComillas.reserve(ruta.size());
  for (char c : ruta)
    if (c != '"') sinComillas += c;
  std::string normal;
  normal.reserve(sinComillas.size());
  for (std::size_t i = 0; i < sinComillas.size(); ++i) {
    normal += sinComillas[i];
    // Skips the second backslash of a pair whose first was just copied: a run of four leaves two,
    // and so does a run of three.
    if (sinComillas[i] == '\\' && i + 1 < sinComillas.size() && sinComillas[i + 1] == '\\') ++i;
  }
  return normal;
}

std::string TConexionBD::NombreConexion() const {
  const std::string& ip = Datos().IP;
  if (ip.empty() || ip == "0.0.0.0") return GetPath();
  return ip + ":" + GetPath();
}

void TConexionBD::Limpiar() {
  TDatosConexionBD& d = Datos();
  TDatosConexionBD limpio;
  // The position and the logo must leave the old record before it is overwritten below; the logo
  // is moved, not copied.
  limpio.Orden = d.Orden;
  limpio.LogoEmpresa = std::move(d.LogoEmpresa);
  d = std::move(limpio);
}
