/*
 * Answers a request for a picture with its bytes as Base64, and holds the size limits and refusals
 * that guard this. EnviarImagenJSON checks the extension and the permitted path, has
 * ImagenDentroDeLectura bound and reserve the memory, and only then reads and decodes the file. A
 * picture with a side over 1024 pixels is answered by a thumbnail kept beside it, a smaller one by
 * its own bytes. Nothing is sent when the client's date shows that its copy is current.
 */
#include "methods/envio_ficheros.h"

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "methods/llamada.h"
#include "methods/marco.h"
#include "platform/os/raiz_carpetas.h"
#include "platform/os/small_file.h"
#include "platform/rtl/base64.h"
#include "platform/rtl/call_memory.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/picture_file.h"
#include "platform/rtl/picture_resample.h"
#include "platform/rtl/picture_writers.h"
#include "service/tavenor_server_data.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kLadoMiniatura = 1024;

// The thumbnail's path as the client named the picture: "th_tvor_" before the
// file's name.
std::string TextoMiniatura(std::string_view ruta) {
  // Either separator ends the folder part: "fotos\casa.jpg" keeps "fotos\" and gets the mark
  // before "casa.jpg". With no separator the mark goes first.
  const std::size_t barra = ruta.find_last_of("\\/");
  const std::size_t nombre = barra == std::string_view::npos ? 0 : barra + 1;
  return std::string(ruta.substr(0, nombre)) + std::string(kMarcaMiniatura) + std::string(ruta.substr(nombre));
}

// The last write of a thumbnail that is a regular file (a link is not one).
std::optional<TDateTime> ModificadoMiniatura(const fs::path& ruta) {
  struct stat st {};
  // Without a value here the caller makes the thumbnail anew.
  if (::lstat(ruta.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return AlMinuto(LocalFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
}

// The long side becomes 1024; the other keeps the proportion, rounded down (never
// below one pixel).
std::pair<std::uint32_t, std::uint32_t> TamanoMiniatura(std::uint32_t ancho, std::uint32_t alto) {
  const auto escala = [](std::uint32_t lado, std::uint32_t largo) {
    // The product is made in 64 bits because a side of 4194304 or more, times 1024, would overflow
    // 32. For 4000 by 3000 pixels, 3000 * 1024 / 4000 gives 768, so the thumbnail is 1024 by 768.
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::uint64_t{lado} * kLadoMiniatura / largo));
  };
  if (alto < ancho) return {kLadoMiniatura, escala(alto, ancho)};
  return {escala(ancho, alto), kLadoMiniatura};
}

}  // namespace

// Records the refusal but does not raise, so the caller must return by itself.
void RechazarRuta(const TLlamada& c, std::string_view ruta) {
  c.SetError(kRutaNoPermitida);
  c.Log(TNivelLog::Error, "Ruta no permitida: " + std::string(ruta));
}

std::int32_t MaxMBDoc(const TTavenorServerData& datos) {
  return datos.IniServicio().ReadInteger("DataSnap Server", "MaxMBDoc", 5);
}

std::uint64_t TamanoMaximoEnvio(const TTavenorServerData& datos) {
  // A negative setting counts as 0; cast as it is, it would become a huge limit. The default 5
  // gives 5000000 bytes.
  return static_cast<std::uint64_t>(std::max(0, MaxMBDoc(datos))) * 1000000u;
}

std::int32_t MaxMBImagen(const TTavenorServerData& datos) {
  return datos.IniServicio().ReadInteger("DataSnap Server", "MaxMBImagen", kMaxMBImagen);
}

bool ImagenDentroDeLectura(const TLlamada& c, const TFicheroAbierto& fichero, std::string_view ruta, bool pixeles) {
  std::uint64_t bytes = fichero.Tamano();
  if (pixeles) {
    const TPictureSize tamano =
        ReadPictureFileSize([&](std::uint64_t desde, std::size_t cuantos) { return fichero.LeerParte(desde, cuantos); });
    // Widened before multiplying, so that large dimensions do not wrap round and pass the limit.
    // 4000 by 3000 pixels add 48000000 bytes, which under a limit of 64 MB leaves 16000000 for the
    // file.
    bytes += std::uint64_t{tamano.width} * tamano.height * 4;
  }
  const std::int32_t mb = MaxMBImagen(c.Datos());
  if (bytes > static_cast<std::uint64_t>(std::max(0, mb)) * 1000000u) {
    c.SetError("Imagen tamano superado");
    c.Log(TNivelLog::Error, "La imagen " + std::string(ruta) + " supera el tamaño máximo de " + std::to_string(mb) +
                                " MB para leerla. No exportada.");
    return false;
  }
  // Taken from the request memory before it is read, beside the other calls.
  if (!call_memory::Reserve(static_cast<std::size_t>(bytes))) {
    c.SetError(kTextoSinMemoriaLibre);
    c.Log(TNivelLog::Error, "La imagen " + std::string(ruta) + " no se ha exportado: " + kTextoSinMemoriaLibre);
    return false;
  }
  return true;
}

bool EsRutaImagen(std::string_view ruta) { return EncoderForKind(PictureKind(ruta)) != nullptr; }

TDateTime AlMinuto(TDateTime momento) {
  TDateTimeParts p = DecodeDateTime(momento);
  p.second = 0;
  p.msec = 0;
  return EncodeDateTime(p);
}

TDateTime ModificadoLocal(const TFicheroAbierto& fichero) {
  return LocalFromUnix(fichero.Modificado().tv_sec, fichero.Modificado().tv_nsec);
}

void EnviarImagenJSON(const TLlamada& c, const TRutasPermitidas& rutas, std::string_view ruta, TOrigenRuta origen,
                      TDateTime fechaCliente, nlohmann::ordered_json& respuesta) {
  if (!EsRutaImagen(ruta)) return RechazarRuta(c, ruta);
  const TRutasPermitidas::TFicheroPermitido hallada = rutas.Abrir(ruta, origen);
  if (hallada.estado == TRutaResuelta::TEstado::NoPermitida) return RechazarRuta(c, ruta);
  const std::optional<TFicheroAbierto>& fichero = hallada.fichero;
  if (!fichero) {
    c.SetError("La imagen no existe.");
    c.Log(TNivelLog::Informacion, "La imagen no existe.");
    return;
  }

  const TDateTime fecha = AlMinuto(fechaCliente);
  if (!ImagenDentroDeLectura(c, *fichero, ruta, true)) return;
  std::string bytes = fichero->Leer();
  const TRgbaImage imagen = ReadPictureFile(bytes);
  // The picture is decoded before the dates are compared because its dimensions decide which date
  // counts, its own or its thumbnail's.
  const bool grande = imagen.width > kLadoMiniatura || imagen.height > kLadoMiniatura;
  const fs::path miniatura = hallada.ruta.parent_path() / (std::string(kMarcaMiniatura) + hallada.ruta.filename().string());
  const std::string textoEnviado = grande ? TextoMiniatura(ruta) : std::string(ruta);

  const TDateTime fechaImagen = AlMinuto(ModificadoLocal(*fichero));
  bool enviar;
  if (!grande) {
    // Equal minutes count as unchanged: a file written at 10:15:42 and a client date of 10:15:00
    // both become 10:15, so nothing is sent.
    enviar = fecha < fechaImagen;
  } else if (const std::optional<TDateTime> fechaMiniatura = ModificadoMiniatura(miniatura)) {
    // A thumbnail older than its picture is stale, so it is made again even when the client's date
    // is the newer.
    enviar = fecha < *fechaMiniatura || *fechaMiniatura < fechaImagen;
  } else {
    enviar = true;
  }
  if (!enviar) {
    c.SetError("Imagen no modificada");
    c.Log(TNivelLog::Informacion, "La imagen " + textoEnviado + " no ha sido modificada.");
    return;
  }

  if (grande) {
    const auto [ancho, alto] = TamanoMiniatura(imagen.width, imagen.height);
    // The encoder is not null here, since EsRutaImagen tested the same `ruta` at the start.
    bytes = EncoderForKind(PictureKind(ruta))(ResampleMitchell(imagen, ancho, alto));
    // Beside the picture under a temporary name, then renamed over the old one:
    // a send running meanwhile reads the old thumbnail or the new, never a part.
    ReplaceSmallFile(miniatura, bytes);
  }
  const std::int32_t mb = MaxMBDoc(c.Datos());
  // For a large picture this measures the thumbnail, which is already stored by now and stays so
  // when the answer is refused. The bytes are counted before Base64 makes them about a third
  // longer.
  if (bytes.size() > TamanoMaximoEnvio(c.Datos())) {
    c.SetError("Imagen tamano superado");
    c.Log(TNivelLog::Error,
          "La imagen " + textoEnviado + " supera el tamaño máximo de " + std::to_string(mb) + " MB. No exportada.");
    return;
  }
  respuesta["fichero"] = EncodeBase64(bytes);
  c.Log(TNivelLog::Correcto, "La imagen " + textoEnviado + " se ha exportado correctamente.");
}
