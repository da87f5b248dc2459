#pragma once

#include <cstdint>

#include "App/Media/Movies/MovieKitDemo.h"
#include "App/Media/Movies/MovieViews.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"

namespace MovieKit
{
// The kit's on-screen control panel for trying a file view and a stream view
// placed in the scene: switches between them (the switch reaches the scene at
// the next frame), browses folders and opens a file, connects to a stream,
// plays and pauses, seeks, and shows the load options. Keys, acting when
// released: 'l', 's', 'c', 'i' toggle the source, statistics, controls and
// information windows, 'h' hides the panel (a mouse press brings it back);
// holding Escape quits. Drawn through MovieDemoGUIServices.
class MovieDemoPanel final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(MovieDemoPanel, VeltoEngine::MonoBehaviour)

public:
    enum Window : int32_t
    {
        kSourceWindow = 0,
        kStatisticsWindow = 1,
        kControlsWindow = 2,
        kInformationWindow = 3,
    };
    static constexpr float kDefaultConnectTimeout = 10.0f;

    MovieDemoPanel();
    void Update();
    void OnGUI();

    // A horizontal group: a label of that width, then the value's label.
    static void Row(const char* label, const std::string& value, float labelWidth);

    int32_t selectedView = 0;
    Ref<MovieFileView> fileView;
    Ref<MovieStreamView> streamView;
    Ref<managed::String> folder;
    Ref<managed::String> url;
    float sliderValue = 0.0f;
    VeltoEngine::Rect sourceWindowRect{20, 20, 240, 500};
    VeltoEngine::Rect informationWindowRect{270, 20, 240, 500};
    VeltoEngine::Rect statisticsWindowRect{520, 20, 240, 170};
    VeltoEngine::Rect controlsWindowRect{520, 200, 240, 170};
    int32_t appliedView = 0;
    VeltoEngine::Vector2 scrollPosition{0.0f, 0.0f};
    Ref<managed::String> listedFolder;
    Ref<managed::String> folderError;
    Ref<managed::String> timeoutText;
    Ref<managed::Array<Ref<managed::String>>> subfolders;
    Ref<managed::Array<Ref<managed::String>>> files;
    Ref<MovieLoadOptions> options;
    bool hideAll = false;
    bool showSource = false;
    bool showStatistics = false;
    bool showControls = false;
    bool showInformation = false;

private:
    MovieViewBase* SelectedView() const;
    VeltoEngine::Rect& WindowRect(int32_t id);
    bool& WindowShown(int32_t id);
    void DrawWindow(int32_t id);
    // False when the window ends early (an unlistable folder's message).
    bool SourceWindow();
    bool FileBrowser();
    void ListFolder();
    void ConnectForm();
    void DrawBottomBar(float width, float height);
    void ControlsWindow();
    void InformationWindow();
    void StatisticsWindow();
};

void RegisterMovieDemoPanelClasses(managed::Image& image);
} // namespace MovieKit
