// Pictures for the client, asked for without a session by their path on the
// server: the file itself as a stream, or as Base64 with a thumbnail in place of
// a large picture. Only pictures below the folders of the [Rutas ERP] lines are
// served (documentos_articulo.h).
#include <string>

#include <nlohmann/json.hpp>

#include "methods/documentos_articulo.h"
#include "methods/envio_ficheros.h"
#include "methods/marco.h"
#include "methods/server_methods.h"

namespace {

void GetImagen(TLlamada& c, TFlujo& flujo, std::string ruta) {
  if (!EsRutaImagen(ruta)) return RechazarRuta(c, ruta);
  const TRutasPermitidas::TFicheroPermitido hallada = RutasERP(c.Datos()).Abrir(ruta, TOrigenRuta::Cliente);
  if (hallada.estado == TRutaResuelta::TEstado::NoPermitida) return RechazarRuta(c, ruta);
  if (!hallada.fichero) return c.Log(TNivelLog::Informacion, "La imagen no existe.");
  if (!ImagenDentroDeLectura(c, *hallada.fichero, ruta, false)) return;
  flujo.bytes = hallada.fichero->Leer();
  c.Log(TNivelLog::Correcto, "Exportada imagen " + ruta);
}

void GetImagenJSON(TLlamada& c, TObjetoJSON& respuesta, std::string ruta, TFechaHoraEntrada fecha) {
  respuesta["void"] = "void";
  EnviarImagenJSON(c, RutasERP(c.Datos()), ruta, TOrigenRuta::Cliente, fecha.valor, respuesta);
}

}  // namespace

void RegistrarMetodosImagenes(TRegistroMetodos& r) {
  constexpr TMarco kSinSesion{.acceso = TAcceso::Libre,
                              .errorLog = "",
                              .nivelError = TNivelLog::Error,
                              .usuarioLog = "Sistema",
                              .bdLog = "-",
                              .identidadLog = TMarco::TIdentidadLog::Registro};
  TMarco imagen = kSinSesion;
  imagen.salidaError = false;
  r.Registrar<GetImagen>("GetImagen", {"pathImagen"}, imagen);
  TMarco imagenJSON = kSinSesion;
  imagenJSON.errorVar = true;
  r.Registrar<GetImagenJSON>("GetImagenJSON", {"asImagePath", "dModif"}, imagenJSON);
}
