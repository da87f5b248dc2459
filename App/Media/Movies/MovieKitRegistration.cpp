/*
 * Fills a managed image with the kit's classes, partly by registering a class directly and partly
 * by calling the function that a part of the kit keeps for its own classes. The same function is
 * also offered as an assembly record, paired with the app assembly's file name.
 */
#include "App/Media/Movies/MovieKitRegistration.h"

#include "App/Media/Movies/AudioTrackDecoder.h"
#include "App/Media/Movies/AviContainerReader.h"
#include "App/Media/Movies/AviContainerWriter.h"
#include "App/Media/Movies/LiveSources.h"
#include "App/Media/Movies/MovieDemoPanel.h"
#include "App/Media/Movies/MovieKitDemo.h"
#include "App/Media/Movies/MovieOpener.h"
#include "App/Media/Movies/MovieViews.h"
#include "App/Media/Movies/RepeatedFrameDetector.h"
#include "App/Media/Movies/SequenceReaders.h"
#include "App/Media/Movies/VideoTrackDecoder.h"
#include "Host/ManagedRuntime/Image.h"

namespace MovieKit
{
void RegisterMovieKitClasses(managed::Image& image)
{
    image.Register<MovieFormatError>();
    image.Register<RiffFormatError>();
    image.Register<RiffSizeError>();
    image.Register<FourCC>();
    image.Register<LockedBinaryReader>();
    image.Register<RiffFormHandler>();
    image.Register<RiffListHandler>();
    image.Register<RiffChunkHandler>();
    image.Register<RiffChunkParser>();
    image.Register<RiffChunkWriter>();
    // The order inside each of these helpers is part of the overall order too. ContainerReader,
    // for example, comes in with the track classes, ahead of the AviContainerReader that is used
    // through it.
    RegisterAviLayoutClasses(image);
    RegisterMovieTrackClasses(image);
    RegisterAudioDecoderClasses(image);
    image.Register<AviFileHeaders>();
    image.Register<AviContainerReader>();
    RegisterWriterClasses(image);
    RegisterVideoDecoderClasses(image);
    RegisterSequenceReaderClasses(image);
    RegisterLiveSourceClasses(image);
    RegisterMovieOpenerClasses(image);
    RegisterMovieViewClasses(image);
    RegisterRepeatedFrameDetectorClasses(image);
    RegisterMovieKitDemoClasses(image);
    RegisterMovieDemoPanelClasses(image);
}

// A const at namespace scope is private to its file by default; the extern declaration in the
// included header is what lets other files link to this one.
const managed::AssemblyRegistration kMovieKitAssembly = {kAppAssemblyFileName, &RegisterMovieKitClasses};
} // namespace MovieKit
