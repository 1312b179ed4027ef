<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>FolderOpener</name>
    <message>
        <source>没有可以打开文件夹的程序。文件夹位于：
%1</source>
        <translation>No program can open folders. The folder is:
%1</translation>
    </message>
    <message>
        <source>友情提示：</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>yz</name>
    <message>
        <source>找不到 ffmpeg，无法生成预览。</source>
        <translation>ffmpeg was not found; no preview can be made.</translation>
    </message>
    <message>
        <source>ffmpeg 无法启动。</source>
        <translation>ffmpeg could not be started.</translation>
    </message>
    <message>
        <source>ffmpeg 长时间没有输出，已被结束。</source>
        <translation>ffmpeg printed nothing for a long time and was ended.</translation>
    </message>
    <message>
        <source>ffmpeg 没有生成画面。</source>
        <translation>ffmpeg made no picture.</translation>
    </message>
    <message>
        <source>ffmpeg 出错退出（退出码 %1）。</source>
        <translation>ffmpeg failed (exit code %1).</translation>
    </message>
    <message>
        <source>ffmpeg 无法读取这个视频。</source>
        <translation>ffmpeg cannot read this video.</translation>
    </message>
    <message>
        <source>这一时刻在片头减时剪去的部分里，新视频中没有这一画面。</source>
        <translation>This moment lies in the part the head trim cuts away: the new video has no such picture.</translation>
    </message>
    <message>
        <source>这一时刻在片尾减时剪去的部分里，新视频中没有这一画面。</source>
        <translation>This moment lies in the part the tail trim cuts away: the new video has no such picture.</translation>
    </message>
    <message>
        <source>无法保存“%1”。</source>
        <translation>Cannot save “%1”.</translation>
    </message>
</context>
<context>
    <name>yz::ClipChecks</name>
    <message>
        <source>%1必须是%2，现在是“%3”。</source>
        <translation>%1 must be %2; it is &quot;%3&quot;.</translation>
    </message>
    <message>
        <source>没有找到可用的字体，无法添加滚动字幕！请先在系统中安装字体。</source>
        <translation>No usable font found: no scrolling subtitle possible! Please install a font on the system first.</translation>
    </message>
    <message>
        <source>找不到所选字体的文件“%1”，无法添加滚动字幕！</source>
        <translation>The chosen font&apos;s file &quot;%1&quot; is missing: no scrolling subtitle possible!</translation>
    </message>
    <message>
        <source>不小于0的秒数</source>
        <translation>seconds, 0 or more</translation>
    </message>
    <message>
        <source>整数</source>
        <translation>a whole number</translation>
    </message>
    <message>
        <source>不小于0的整数</source>
        <translation>a whole number, 0 or more</translation>
    </message>
    <message>
        <source>大于0的数字</source>
        <translation>a number above 0</translation>
    </message>
    <message>
        <source>片头减时</source>
        <translation>The head trim</translation>
    </message>
    <message>
        <source>片尾减时</source>
        <translation>The tail trim</translation>
    </message>
    <message>
        <source>帧速率</source>
        <translation>The frame rate</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>The font size</translation>
    </message>
    <message>
        <source>不小于1的数字</source>
        <translation>a number, 1 or more</translation>
    </message>
    <message>
        <source>字幕阴影</source>
        <translation>The subtitle shadow</translation>
    </message>
    <message>
        <source>字幕底距</source>
        <translation>The subtitle&apos;s bottom distance</translation>
    </message>
    <message>
        <source>字幕速度</source>
        <translation>The subtitle speed</translation>
    </message>
    <message>
        <source>去水印的左距</source>
        <translation>The watermark removal&apos;s left</translation>
    </message>
    <message>
        <source>去水印的顶距</source>
        <translation>The watermark removal&apos;s top</translation>
    </message>
    <message>
        <source>去水印的宽度</source>
        <translation>The watermark removal&apos;s width</translation>
    </message>
    <message>
        <source>大于0的整数</source>
        <translation>a whole number above 0</translation>
    </message>
    <message>
        <source>去水印的高度</source>
        <translation>The watermark removal&apos;s height</translation>
    </message>
    <message>
        <source>图片水印的左距</source>
        <translation>The picture watermark&apos;s left</translation>
    </message>
    <message>
        <source>图片水印的顶距</source>
        <translation>The picture watermark&apos;s top</translation>
    </message>
    <message>
        <source>视频宽度</source>
        <translation>The video width</translation>
    </message>
    <message>
        <source>视频高度</source>
        <translation>The video height</translation>
    </message>
    <message>
        <source>视频比例</source>
        <translation>The video ratio</translation>
    </message>
    <message>
        <source>“16:9”这样的比例</source>
        <translation>a ratio such as &quot;16:9&quot;</translation>
    </message>
    <message>
        <source>虚化缩小比例</source>
        <translation>The blur shrink ratio</translation>
    </message>
    <message>
        <source>1到100之间的百分数</source>
        <translation>a percentage from 1 to 100</translation>
    </message>
    <message>
        <source>请先输入字幕文字！</source>
        <translation>Please type the subtitle text first!</translation>
    </message>
    <message>
        <source>请先选择一张水印图片！可以选择gif动图或png透明图的。</source>
        <translation>Please choose a watermark picture first! An animated gif or a transparent png will do.</translation>
    </message>
    <message>
        <source>请先选择一张放置于视频顶端的图片！</source>
        <translation>Please choose the picture for the top of the video first!</translation>
    </message>
    <message>
        <source>请先选择一张放置于视频底端的图片！</source>
        <translation>Please choose the picture for the bottom of the video first!</translation>
    </message>
    <message>
        <source>1到240之间的数字或分数</source>
        <translation>a number or fraction from 1 to 240</translation>
    </message>
    <message>
        <source>2到16384之间的整数</source>
        <translation>a whole number from 2 to 16384</translation>
    </message>
    <message>
        <source>“%1”不是字体文件，无法添加滚动字幕！</source>
        <translation>&quot;%1&quot; is no font file: no scrolling subtitle possible!</translation>
    </message>
    <message>
        <source>系统中没有能显示这些字符的字体：%1。字幕里不会显示它们，其余文字照常添加。</source>
        <translation>No font on this system can show these characters: %1. The subtitle leaves them out; the rest of the text is added as usual.</translation>
    </message>
    <message>
        <source>请先选择要合并的音频文件！</source>
        <translation>Please choose the audio file to merge first!</translation>
    </message>
</context>
<context>
    <name>yz::ClipController</name>
    <message>
        <source>开始剪辑</source>
        <translation>Start clipping</translation>
    </message>
    <message>
        <source>停止剪辑</source>
        <translation>Stop clipping</translation>
    </message>
    <message>
        <source>剪辑视频</source>
        <translation>Clip videos</translation>
    </message>
    <message>
        <source>友情提示：</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>字体列表还在读取中，请稍候再开始剪辑！</source>
        <translation>The font list is still being read; please start clipping in a moment!</translation>
    </message>
</context>
<context>
    <name>yz::ClipOptionsPanel</name>
    <message>
        <source>片头减时：</source>
        <translation>Trim head:</translation>
    </message>
    <message>
        <source>片尾减时：</source>
        <translation>Trim tail:</translation>
    </message>
    <message>
        <source>帧速率：</source>
        <translation>Frame rate:</translation>
    </message>
    <message>
        <source>视频锐化(某种程度上提高清晰度)</source>
        <translation>Sharpen (somewhat clearer picture)</translation>
    </message>
    <message>
        <source>视频去色</source>
        <translation>Remove colour</translation>
    </message>
    <message>
        <source>去除视频声音</source>
        <translation>Remove sound</translation>
    </message>
    <message>
        <source>添加闪烁光晕效果</source>
        <translation>Add flicker halo</translation>
    </message>
    <message>
        <source>视频画面水平翻转</source>
        <translation>Flip horizontally</translation>
    </message>
    <message>
        <source>视频画面垂直翻转</source>
        <translation>Flip vertically</translation>
    </message>
    <message>
        <source>视频画面顺时针旋转90度</source>
        <translation>Rotate 90° clockwise</translation>
    </message>
    <message>
        <source>视频画面逆时针旋转90度</source>
        <translation>Rotate 90° anticlockwise</translation>
    </message>
    <message>
        <source>添加视频渐入效果</source>
        <translation>Add fade-in</translation>
    </message>
    <message>
        <source>添加视频色彩变幻效果</source>
        <translation>Add colour cycle</translation>
    </message>
    <message>
        <source>添加光晕效果</source>
        <translation>Add halo</translation>
    </message>
    <message>
        <source>添加滚动字幕：</source>
        <translation>Scrolling subtitle:</translation>
    </message>
    <message>
        <source>输入要滚动显示的字幕文字</source>
        <translation>Type the subtitle text to scroll</translation>
    </message>
    <message>
        <source>文字颠倒</source>
        <translation>Reverse text</translation>
    </message>
    <message>
        <source>字体：</source>
        <translation>Font:</translation>
    </message>
    <message>
        <source>字号：</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>颜色：</source>
        <translation>Colour:</translation>
    </message>
    <message>
        <source>方向：</source>
        <translation>Direction:</translation>
    </message>
    <message>
        <source>阴影：</source>
        <translation>Shadow:</translation>
    </message>
    <message>
        <source>底距：</source>
        <translation>Bottom:</translation>
    </message>
    <message>
        <source>速度：</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>正在读取系统字体…</source>
        <translation>Reading the system&apos;s fonts…</translation>
    </message>
    <message>
        <source>合并音频文件：</source>
        <translation>Merge audio file:</translation>
    </message>
    <message>
        <source>选择音频文件</source>
        <translation>Choose audio file</translation>
    </message>
    <message>
        <source>添加图片水印：</source>
        <translation>Picture watermark:</translation>
    </message>
    <message>
        <source>选择水印图片</source>
        <translation>Choose watermark picture</translation>
    </message>
    <message>
        <source>左距：</source>
        <translation>Left:</translation>
    </message>
    <message>
        <source>顶距：</source>
        <translation>Top:</translation>
    </message>
    <message>
        <source>去除视频水印，左距：</source>
        <translation>Remove watermark, left:</translation>
    </message>
    <message>
        <source>宽度：</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>高度：</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>修改视频尺寸，宽度：</source>
        <translation>Resize, width:</translation>
    </message>
    <message>
        <source> × 高度：</source>
        <translation> × height:</translation>
    </message>
    <message>
        <source>比例：</source>
        <translation>Ratio:</translation>
    </message>
    <message>
        <source>虚化边框背景，将原视频缩小到：</source>
        <translation>Blurred border, shrink the video to:</translation>
    </message>
    <message>
        <source>添加上下图片水印：</source>
        <translation>Top and bottom pictures:</translation>
    </message>
    <message>
        <source>选择上图</source>
        <translation>Choose top picture</translation>
    </message>
    <message>
        <source>选择下图</source>
        <translation>Choose bottom picture</translation>
    </message>
    <message>
        <source>一次完成全部剪辑</source>
        <translation>All edits in one pass</translation>
    </message>
    <message>
        <source>所选的全部剪辑在一次转码中完成，速度快、画质损失少</source>
        <translation>All chosen edits are made in one encoding: faster, less loss of quality</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>帧/秒</source>
        <translation>fps</translation>
    </message>
    <message>
        <source>系统中没有找到字体，无法添加滚动字幕</source>
        <translation>No fonts found on the system: no scrolling subtitle possible</translation>
    </message>
    <message>
        <source>可显示中文</source>
        <translation>Can show Chinese</translation>
    </message>
    <message>
        <source>不能显示中文</source>
        <translation>Cannot show Chinese</translation>
    </message>
    <message>
        <source>向左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>向右</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>请先添加要剪辑的视频</source>
        <translation>Add the videos to edit first</translation>
    </message>
    <message>
        <source>请先勾选至少一项剪辑</source>
        <translation>Tick at least one edit first</translation>
    </message>
</context>
<context>
    <name>yz::ClipPage</name>
    <message>
        <source>第一步：添加原视频</source>
        <translation>Step 1: add the source videos</translation>
    </message>
    <message>
        <source>删除已选择的原视频地址</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>第二步：设置新视频选项</source>
        <translation>Step 2: options of the new videos</translation>
    </message>
    <message>
        <source>第四步：设置新视频保存位置</source>
        <translation>Step 4: where to save the new videos</translation>
    </message>
    <message>
        <source>新视频保存位置</source>
        <translation>Where to save the new videos</translation>
    </message>
    <message>
        <source>开始剪辑</source>
        <translation>Start clipping</translation>
    </message>
    <message>
        <source>效果预览</source>
        <translation>Preview</translation>
    </message>
</context>
<context>
    <name>yz::ClipPreviewArea</name>
    <message>
        <source>剪辑后的画面</source>
        <translation>The picture with the edits</translation>
    </message>
    <message>
        <source>原视频的画面</source>
        <translation>The source picture</translation>
    </message>
    <message>
        <source>选择预览的时刻</source>
        <translation>Choose the moment to preview</translation>
    </message>
    <message>
        <source>对比原视频</source>
        <translation>Compare with source</translation>
    </message>
    <message>
        <source>试看 5 秒</source>
        <translation>Try 5 s</translation>
    </message>
    <message>
        <source>添加视频后，这里显示剪辑后的画面</source>
        <translation>Add videos to see the edited picture here</translation>
    </message>
    <message>
        <source>正在生成预览…</source>
        <translation>Making the preview…</translation>
    </message>
    <message>
        <source>剪去的部分</source>
        <translation>Cut away</translation>
    </message>
    <message>
        <source>无法预览</source>
        <translation>No preview</translation>
    </message>
    <message>
        <source>取消试看</source>
        <translation>Cancel trial</translation>
    </message>
    <message>
        <source>正在生成 5 秒试看…</source>
        <translation>Making a 5-second trial…</translation>
    </message>
    <message>
        <source>无法生成试看。</source>
        <translation>The trial could not be made.</translation>
    </message>
    <message>
        <source>试看已交给播放器打开。</source>
        <translation>The trial was opened in the player.</translation>
    </message>
    <message>
        <source>生成从这一时刻起 5 秒的新视频，在预览区循环播放并用播放器打开，可查看渐入、滚动字幕和帧速率</source>
        <translation>Makes 5 seconds of the new video from this moment, loops them in the preview and opens them in the player, to judge the fade, the scrolling subtitle and the frame rate</translation>
    </message>
    <message>
        <source>试看在上方循环播放，也已交给播放器打开。</source>
        <translation>The trial loops above and was opened in the player.</translation>
    </message>
    <message>
        <source>试看在上方循环播放（没有找到能播放视频的程序）。</source>
        <translation>The trial loops above (no program to play videos was found).</translation>
    </message>
    <message>
        <source>没有找到能播放视频的程序，无法播放试看。</source>
        <translation>No program to play videos was found; the trial cannot be played.</translation>
    </message>
</context>
<context>
    <name>yz::ClipRecipeBar</name>
    <message>
        <source>配方：</source>
        <translation>Recipe:</translation>
    </message>
    <message>
        <source>（选择一个配方）</source>
        <translation>(choose a recipe)</translation>
    </message>
    <message>
        <source>选择配方，把它的选项显示在本页</source>
        <translation>Choose a recipe to show its options on this page</translation>
    </message>
    <message>
        <source>保存为配方…</source>
        <translation>Save as recipe…</translation>
    </message>
    <message>
        <source>重命名…</source>
        <translation>Rename…</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>导出…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>导入…</source>
        <translation>Import…</translation>
    </message>
    <message>
        <source>配方文件 (*.ini);;所有文件 (*)</source>
        <translation>Recipe files (*.ini);;All files (*)</translation>
    </message>
    <message>
        <source>保存为配方</source>
        <translation>Save as recipe</translation>
    </message>
    <message>
        <source>配方名称（保存本页现在的全部选项）：</source>
        <translation>Recipe name (keeps every option this page shows now):</translation>
    </message>
    <message>
        <source>友情提示：</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>已有名为“%1”的配方，要用本页现在的选项替换它吗？</source>
        <translation>A recipe named “%1” exists. Replace it with the options this page shows now?</translation>
    </message>
    <message>
        <source>无法写入设置文件“%1”，配方没有保存。</source>
        <translation>The settings file “%1” cannot be written; the recipe was not saved.</translation>
    </message>
    <message>
        <source>重命名配方</source>
        <translation>Rename recipe</translation>
    </message>
    <message>
        <source>新的名称：</source>
        <translation>New name:</translation>
    </message>
    <message>
        <source>已有名为“%1”的配方。</source>
        <translation>A recipe named “%1” exists already.</translation>
    </message>
    <message>
        <source>无法写入设置文件“%1”，配方没有改名。</source>
        <translation>The settings file “%1” cannot be written; the recipe was not renamed.</translation>
    </message>
    <message>
        <source>要删除配方“%1”吗？</source>
        <translation>Delete the recipe “%1”?</translation>
    </message>
    <message>
        <source>导出配方</source>
        <translation>Export recipe</translation>
    </message>
    <message>
        <source>无法写入文件“%1”。</source>
        <translation>The file “%1” cannot be written.</translation>
    </message>
    <message>
        <source>导入配方</source>
        <translation>Import recipe</translation>
    </message>
    <message>
        <source>无法写入设置文件“%1”，配方没有导入。</source>
        <translation>The settings file “%1” cannot be written; the recipe was not imported.</translation>
    </message>
    <message>
        <source>无法写入设置文件“%1”，配方没有删除。</source>
        <translation>The settings file “%1” cannot be written; the recipe was not deleted.</translation>
    </message>
</context>
<context>
    <name>yz::ColourButton</name>
    <message>
        <source>选择字幕颜色</source>
        <translation>Choose the subtitle colour</translation>
    </message>
    <message>
        <source>选择颜色</source>
        <translation>Choose colour</translation>
    </message>
</context>
<context>
    <name>yz::ConvertController</name>
    <message>
        <source>开始转换</source>
        <translation>Start converting</translation>
    </message>
    <message>
        <source>停止转换</source>
        <translation>Stop converting</translation>
    </message>
    <message>
        <source>视频转换</source>
        <translation>Convert videos</translation>
    </message>
    <message>
        <source>友情提示：</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>转换成功后将删除原视频文件，删除后的文件不能恢复。
是否开始转换？</source>
        <translation>Each source video will be deleted once its conversion has succeeded; deleted files cannot be recovered.
Start the conversion?</translation>
    </message>
    <message>
        <source>不再提示</source>
        <translation>Do not ask again</translation>
    </message>
    <message>
        <source>请先添加要转换的视频。</source>
        <translation>Add the videos to convert first.</translation>
    </message>
</context>
<context>
    <name>yz::ConvertPage</name>
    <message>
        <source>第一步：添加要转换的视频</source>
        <translation>Step 1: add the videos to convert</translation>
    </message>
    <message>
        <source>删除已选择的原视频地址</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>第二步：选择目标媒体格式</source>
        <translation>Step 2: choose the target format</translation>
    </message>
    <message>
        <source>MP4视频</source>
        <translation>MP4 video</translation>
    </message>
    <message>
        <source>FLV视频</source>
        <translation>FLV video</translation>
    </message>
    <message>
        <source>MOV视频</source>
        <translation>MOV video</translation>
    </message>
    <message>
        <source>MKV视频</source>
        <translation>MKV video</translation>
    </message>
    <message>
        <source>TS视频</source>
        <translation>TS video</translation>
    </message>
    <message>
        <source>WMV视频</source>
        <translation>WMV video</translation>
    </message>
    <message>
        <source>MP3音频</source>
        <translation>MP3 audio</translation>
    </message>
    <message>
        <source>第三步：选择新媒体保存位置</source>
        <translation>Step 3: where to save the new files</translation>
    </message>
    <message>
        <source>保存在原视频相同位置</source>
        <translation>Beside the source videos</translation>
    </message>
    <message>
        <source>指定位置</source>
        <translation>In this folder</translation>
    </message>
    <message>
        <source>新媒体保存位置</source>
        <translation>Where to save the new files</translation>
    </message>
    <message>
        <source>转换成功后，删除原视频文件（删除后的文件不能恢复）</source>
        <translation>Delete each source video once converted (deleted files cannot be restored)</translation>
    </message>
    <message>
        <source>开始转换</source>
        <translation>Start converting</translation>
    </message>
</context>
<context>
    <name>yz::EncoderDialog</name>
    <message>
        <source>编码设置</source>
        <translation>Encoding</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>libx264（软件编码）</source>
        <translation>libx264 (software)</translation>
    </message>
    <message>
        <source>自动：用这台电脑能用的硬件编码器，编码失败的视频改用 libx264</source>
        <translation>Automatic: a hardware encoder this computer can use; a video whose encode fails goes on with libx264</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>越快，同样画质的文件越大；默认为编码器自己的速度（libx264 为 medium）</source>
        <translation>Faster makes bigger files for the same quality; the default is the encoder&apos;s own speed (medium for libx264)</translation>
    </message>
    <message>
        <source>固定画质，0 最好（文件最大）到 51；默认为编码器自己的（libx264 为 23）</source>
        <translation>Constant quality from 0 (best, biggest files) to 51; the default is the encoder&apos;s own (23 for libx264)</translation>
    </message>
    <message>
        <source>编码器</source>
        <translation>Encoder</translation>
    </message>
    <message>
        <source>编码速度</source>
        <translation>Encoding speed</translation>
    </message>
    <message>
        <source>画质</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>用于每一次重新编码：合并的转码、剪辑的每一步和一次完成、转换时需要编码的画面。</source>
        <translation>Used for every encode: merging&apos;s re-encodes, each clip step and one pass, and pictures a conversion must encode.</translation>
    </message>
</context>
<context>
    <name>yz::FormWidgets</name>
    <message>
        <source>第三步：选择新视频格式</source>
        <translation>Step 3: choose the format of the new videos</translation>
    </message>
</context>
<context>
    <name>yz::InitWindow</name>
    <message>
        <source>正在初始化程序</source>
        <translation>Setting up the program</translation>
    </message>
    <message>
        <source>首次使用，正在初始化程序，请稍等……</source>
        <translation>First start: setting up the program, please wait……</translation>
    </message>
</context>
<context>
    <name>yz::JobButton</name>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>暂停正在处理的视频，腾出处理器；“继续”从暂停处接着做</source>
        <translation>Suspend the videos being processed to free the processors; “Resume” goes on where they stopped</translation>
    </message>
    <message>
        <source>处理完正在处理的视频后停止</source>
        <translation>Stop once the videos being processed are done</translation>
    </message>
    <message>
        <source>正在停止</source>
        <translation>Stopping</translation>
    </message>
    <message>
        <source>立即停止</source>
        <translation>Stop now</translation>
    </message>
    <message>
        <source>立即结束正在处理的视频，删除未完成的输出</source>
        <translation>End the videos being processed at once and remove their unfinished outputs</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
</context>
<context>
    <name>yz::ListCommands</name>
    <message>
        <source>正在读取 %1/%2</source>
        <translation>Reading %1/%2</translation>
    </message>
    <message>
        <source>正在添加，已找到 %1 个</source>
        <translation>Adding, %1 found</translation>
    </message>
    <message numerus="yes">
        <source>跳过 %n 个非视频文件</source>
        <translation>
            <numerusform>Skipped %n file that is not a video</numerusform>
            <numerusform>Skipped %n files that are not videos</numerusform>
        </translation>
    </message>
    <message>
        <source>视频文件</source>
        <translation>Video files</translation>
    </message>
    <message>
        <source>所有格式</source>
        <translation>All files</translation>
    </message>
</context>
<context>
    <name>yz::ListControls</name>
    <message>
        <source>添加视频</source>
        <translation>Add videos</translation>
    </message>
    <message>
        <source>添加视频文件夹</source>
        <translation>Add folder</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>反选</source>
        <translation>Invert</translation>
    </message>
    <message>
        <source>清空表格</source>
        <translation>Clear list</translation>
    </message>
    <message numerus="yes">
        <source>共 %n 个视频</source>
        <translation>
            <numerusform>%n video</numerusform>
            <numerusform>%n videos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>yz::ListFiller</name>
    <message>
        <source>已跳过 %1 个重复的视频</source>
        <translation>%1 already listed, not added again</translation>
    </message>
</context>
<context>
    <name>yz::ListKind</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>原视频地址</source>
        <translation>Source video</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>请选择要转换的视频</source>
        <translation>Choose the videos to convert</translation>
    </message>
    <message>
        <source>请选择视频所在的文件夹</source>
        <translation>Choose the folder of the videos</translation>
    </message>
    <message>
        <source>原视频１的地址</source>
        <translation>Source video 1</translation>
    </message>
    <message>
        <source>视频时长</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>请选择要合并的原视频１</source>
        <translation>Choose the source videos 1 to merge</translation>
    </message>
    <message>
        <source>请选择原视频１所在的文件夹</source>
        <translation>Choose the folder of the source videos 1</translation>
    </message>
    <message>
        <source>原视频２的地址</source>
        <translation>Source video 2</translation>
    </message>
    <message>
        <source>请选择要合并的原视频２</source>
        <translation>Choose the source videos 2 to merge</translation>
    </message>
    <message>
        <source>请选择原视频２所在的文件夹</source>
        <translation>Choose the folder of the source videos 2</translation>
    </message>
    <message>
        <source>时长</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>请选择要剪辑的原视频１</source>
        <translation>Choose the source videos to clip</translation>
    </message>
    <message>
        <source>请选择原视频所在的文件夹</source>
        <translation>Choose the folder of the source videos</translation>
    </message>
</context>
<context>
    <name>yz::MainWindow</name>
    <message>
        <source>砚舟视频剪辑工具</source>
        <translation>Yanzhou Video Tool</translation>
    </message>
    <message>
        <source>友情提示：</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>视频转换</source>
        <translation>Convert videos</translation>
    </message>
    <message>
        <source>合并视频</source>
        <translation>Merge videos</translation>
    </message>
    <message>
        <source>剪辑视频</source>
        <translation>Clip videos</translation>
    </message>
    <message>
        <source>批量转换视频</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>批量合并视频</source>
        <translation>Merge</translation>
    </message>
    <message>
        <source>批量剪辑视频</source>
        <translation>Clip</translation>
    </message>
    <message>
        <source>显示|隐藏</source>
        <translation>Show|Hide</translation>
    </message>
    <message>
        <source>软件官网</source>
        <translation>Homepage</translation>
    </message>
    <message>
        <source>退出软件</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>是否要退出软件？</source>
        <translation>Quit the program?</translation>
    </message>
    <message>
        <source>“%1”正在进行，退出软件将停止它，当前正在处理的视频不会完成。
是否要退出软件？</source>
        <translation>&quot;%1&quot; is running; quitting stops it and the video in progress will not be finished.
Quit the program?</translation>
    </message>
    <message>
        <source>”和“</source>
        <translation>&quot; and &quot;</translation>
    </message>
    <message>
        <source>同时处理</source>
        <translation>Videos at once</translation>
    </message>
    <message>
        <source> 个</source>
        <translation> </translation>
    </message>
    <message>
        <source>同时处理的视频个数（最多为处理器个数）</source>
        <translation>How many videos are made at the same time (at most one per processor)</translation>
    </message>
    <message>
        <source>编码设置</source>
        <translation>Encoding</translation>
    </message>
    <message>
        <source>编码器、编码速度和画质</source>
        <translation>Encoder, encoding speed and quality</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Language</translation>
    </message>
</context>
<context>
    <name>yz::MergeController</name>
    <message>
        <source>开始合并</source>
        <translation>Start merging</translation>
    </message>
    <message>
        <source>停止合并</source>
        <translation>Stop merging</translation>
    </message>
    <message>
        <source>合并视频</source>
        <translation>Merge videos</translation>
    </message>
    <message>
        <source>友情提示：</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>以下新视频未能生成：
</source>
        <translation>These new videos could not be made:
</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
</context>
<context>
    <name>yz::MergeCounts</name>
    <message numerus="yes">
        <source>共 %n 个视频</source>
        <translation>
            <numerusform>%n video</numerusform>
            <numerusform>%n videos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>yz::MergePage</name>
    <message>
        <source>第一步：添加原视频１</source>
        <translation>Step 1: add the source videos 1</translation>
    </message>
    <message>
        <source>删除已选择的原视频１地址</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>合并所有原视频１</source>
        <translation>Join all source videos 1</translation>
    </message>
    <message>
        <source>第二步：添加原视频２</source>
        <translation>Step 2: add the source videos 2</translation>
    </message>
    <message>
        <source>删除已选择的原视频２地址</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>合并所有原视频２</source>
        <translation>Join all source videos 2</translation>
    </message>
    <message>
        <source>第四步：设置新视频保存位置</source>
        <translation>Step 4: where to save the new videos</translation>
    </message>
    <message>
        <source>新视频保存位置</source>
        <translation>Where to save the new videos</translation>
    </message>
    <message>
        <source>可生成</source>
        <translation>Makes</translation>
    </message>
    <message>
        <source>个新视频</source>
        <translation>new videos</translation>
    </message>
    <message>
        <source>开始合并</source>
        <translation>Start merging</translation>
    </message>
    <message>
        <source>参数一致时不重新编码</source>
        <translation>No re-encode for matching videos</translation>
    </message>
    <message>
        <source>两段视频的编码参数完全相同时直接连接，不重新编码；检查不通过的仍按原来的方式重新编码</source>
        <translation>Parts encoded with exactly the same parameters are joined as they are, without re-encoding; a join that fails its check is re-encoded as before</translation>
    </message>
</context>
<context>
    <name>yz::OutputRow</name>
    <message>
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
</context>
<context>
    <name>yz::ProgressMonitor</name>
    <message>
        <source>剩余约 %1 秒</source>
        <translation>about %1 s left</translation>
    </message>
    <message>
        <source>剩余约 %1 分</source>
        <translation>about %1 min left</translation>
    </message>
    <message>
        <source>剩余约 %1 分 %2 秒</source>
        <translation>about %1 min %2 s left</translation>
    </message>
    <message>
        <source>剩余约 %1 小时</source>
        <translation>about %1 h left</translation>
    </message>
    <message>
        <source>剩余约 %1 小时 %2 分</source>
        <translation>about %1 h %2 min left</translation>
    </message>
</context>
<context>
    <name>yz::RunDirectory</name>
    <message>
        <source>新媒体</source>
        <translation>New videos</translation>
    </message>
</context>
<context>
    <name>yz::RunLine</name>
    <message>
        <source>打开输出文件夹</source>
        <translation>Open the output folder</translation>
    </message>
    <message>
        <source>重试失败项</source>
        <translation>Retry failed</translation>
    </message>
    <message>
        <source>只重新处理失败和未开始的视频，已完成的保持不变</source>
        <translation>Process again only the videos that failed or were not started; finished ones stay as they are</translation>
    </message>
    <message>
        <source>正在估算剩余时间</source>
        <translation>Estimating the time left</translation>
    </message>
    <message>
        <source>重试失败项（%1 个）</source>
        <translation>Retry failed (%1)</translation>
    </message>
</context>
<context>
    <name>yz::RunSummary</name>
    <message>
        <source>完成 %1 个，失败 %2 个，已停止 %3 个</source>
        <translation>%1 made, %2 failed, %3 stopped</translation>
    </message>
    <message>
        <source>，未开始 %1 个</source>
        <translation>, %1 not started</translation>
    </message>
    <message>
        <source>，原视频未删除 %1 个</source>
        <translation>, %1 sources kept</translation>
    </message>
    <message>
        <source>任务完成，原视频已删除。新视频：%1</source>
        <translation>Done; the source video was deleted. The new video: %1</translation>
    </message>
</context>
<context>
    <name>yz::ToolProvisioner</name>
    <message>
        <source>下载地址无效：%1</source>
        <translation>Invalid download address: %1</translation>
    </message>
    <message>
        <source>下载安装程序失败（%1 返回 HTTP %2）</source>
        <translation>Downloading the installer failed (%1 answered HTTP %2)</translation>
    </message>
    <message>
        <source>安装程序下载不完整（收到 %1 字节，应为 %2 字节）</source>
        <translation>The installer arrived incomplete (%1 bytes received, %2 expected)</translation>
    </message>
    <message>
        <source>下载安装程序失败（%1：%2）</source>
        <translation>Downloading the installer failed (%1: %2)</translation>
    </message>
    <message>
        <source>下载的安装程序是空的（%1）</source>
        <translation>The downloaded installer is empty (%1)</translation>
    </message>
    <message>
        <source>无法保存安装程序到 %1</source>
        <translation>Cannot save the installer to %1</translation>
    </message>
    <message>
        <source>无法启动安装程序 %1</source>
        <translation>Cannot start the installer %1</translation>
    </message>
    <message>
        <source>。

请手动安装 ffmpeg：把 ffmpeg 程序放到
%1
或安装系统的 ffmpeg 软件包，然后重新启动本软件。</source>
        <translation>.

Please install ffmpeg by hand: put the ffmpeg program at
%1
or install the system&apos;s ffmpeg package, then start this program again.</translation>
    </message>
</context>
<context>
    <name>yz::VideoListView</name>
    <message>
        <source>播放原视频</source>
        <translation>Play source video</translation>
    </message>
    <message>
        <source>打开原视频文件夹</source>
        <translation>Open source folder</translation>
    </message>
    <message>
        <source>删除已选择</source>
        <translation>Remove selected</translation>
    </message>
    <message>
        <source>清空表格</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <source>原视频已不存在：%1</source>
        <translation>The source video is gone: %1</translation>
    </message>
    <message>
        <source>友情提示：</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>yz::clipRecipes</name>
    <message>
        <source>配方名称不能为空。</source>
        <translation>A recipe needs a name.</translation>
    </message>
    <message>
        <source>配方名称不能超过 %1 个字。</source>
        <translation>A recipe name has at most %1 characters.</translation>
    </message>
    <message>
        <source>配方名称不能含有方括号或换行。</source>
        <translation>A recipe name cannot hold square brackets or line breaks.</translation>
    </message>
    <message>
        <source>配方文件“%1”不存在。</source>
        <translation>The recipe file “%1” does not exist.</translation>
    </message>
    <message>
        <source>文件“%1”里没有剪辑配方。</source>
        <translation>The file “%1” holds no clip recipe.</translation>
    </message>
</context>
<context>
    <name>yz::reason</name>
    <message>
        <source>磁盘空间不足</source>
        <translation>No space left on the disk</translation>
    </message>
    <message>
        <source>没有读写权限</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>磁盘只读，无法写入</source>
        <translation>The disk is read-only</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>No such file</translation>
    </message>
    <message>
        <source>不是视频文件或文件已损坏</source>
        <translation>Not a video file, or the file is damaged</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>磁盘读写出错</source>
        <translation>Disk read/write error</translation>
    </message>
    <message>
        <source>目标格式不支持源视频的编码</source>
        <translation>The target format cannot hold the source&apos;s codec</translation>
    </message>
    <message>
        <source>ffmpeg 没有写出文件</source>
        <translation>ffmpeg wrote no file</translation>
    </message>
    <message>
        <source>输出的视频没有画面</source>
        <translation>The output has no picture</translation>
    </message>
    <message>
        <source>保存的文件无法读取</source>
        <translation>The saved file cannot be read</translation>
    </message>
    <message>
        <source>ffmpeg 无法启动</source>
        <translation>ffmpeg could not be started</translation>
    </message>
    <message>
        <source>ffmpeg 长时间没有输出，已被结束</source>
        <translation>ffmpeg printed nothing for too long and was ended</translation>
    </message>
    <message>
        <source>ffmpeg 异常退出</source>
        <translation>ffmpeg crashed</translation>
    </message>
    <message>
        <source>无法读取：文件为空、不完整或不是媒体文件</source>
        <translation>Cannot read it: the file is empty, cut off or not a media file</translation>
    </message>
    <message>
        <source>无法读取文件</source>
        <translation>Cannot read the file</translation>
    </message>
    <message>
        <source>这是一张图片，不是视频</source>
        <translation>This is a picture, not a video</translation>
    </message>
    <message>
        <source>文件里没有视频画面</source>
        <translation>The file has no picture</translation>
    </message>
    <message>
        <source>文件里没有声音，无法转为音频</source>
        <translation>The file has no sound to convert to audio</translation>
    </message>
    <message>
        <source>输出没有保留原视频的全部内容，原视频未删除</source>
        <translation>The output does not hold everything the source has; the source was kept</translation>
    </message>
    <message>
        <source>不是普通文件（文件夹、管道、设备或套接字），不能作为视频打开</source>
        <translation>Not a regular file (a folder, pipe, device or socket); it cannot be opened as a video</translation>
    </message>
    <message>
        <source>%1 格式不支持 %2 编码</source>
        <translation>%1 cannot hold %2</translation>
    </message>
    <message>
        <source>ffmpeg 缺少 %1</source>
        <translation>ffmpeg lacks %1</translation>
    </message>
    <message>
        <source>ffmpeg：%1</source>
        <translation>ffmpeg: %1</translation>
    </message>
    <message>
        <source>ffmpeg 出错退出（退出码 %1）</source>
        <translation>ffmpeg failed (exit code %1)</translation>
    </message>
    <message>
        <source>无法用新文件替换“%1”</source>
        <translation>Cannot put the new file in place of &quot;%1&quot;</translation>
    </message>
    <message>
        <source>无法写入工作文件“%1”</source>
        <translation>Cannot write the work file &quot;%1&quot;</translation>
    </message>
    <message>
        <source>输出文件名超过 %1 字节，文件系统不能保存；请换一个较短的文件名</source>
        <translation>The output name is longer than the %1 bytes the file system can keep; choose a shorter name</translation>
    </message>
    <message>
        <source>%1 格式放不下：%2；原视频未删除</source>
        <translation>%1 cannot hold: %2; the source was kept</translation>
    </message>
    <message>
        <source>流复制，未重新编码</source>
        <translation>streams copied, not re-encoded</translation>
    </message>
    <message>
        <source>没有可连接的片段</source>
        <translation>no parts to join</translation>
    </message>
    <message>
        <source>无法读取视频参数</source>
        <translation>the video&apos;s parameters cannot be read</translation>
    </message>
    <message>
        <source>不是 H.264 视频</source>
        <translation>not H.264 video</translation>
    </message>
    <message>
        <source>音视频轨道不同</source>
        <translation>different audio and video tracks</translation>
    </message>
    <message>
        <source>画面参数不同</source>
        <translation>different picture parameters</translation>
    </message>
    <message>
        <source>声音参数不同</source>
        <translation>different sound parameters</translation>
    </message>
    <message>
        <source>找不到 ffprobe</source>
        <translation>no ffprobe found</translation>
    </message>
    <message>
        <source>连接失败</source>
        <translation>the join failed</translation>
    </message>
    <message>
        <source>连接后时长不符</source>
        <translation>the joined length does not match</translation>
    </message>
    <message>
        <source>检查时解码出错</source>
        <translation>the check found decoding errors</translation>
    </message>
    <message>
        <source>无法读取画面的关键帧</source>
        <translation>the key frames cannot be read</translation>
    </message>
    <message>
        <source>隔行扫描的视频</source>
        <translation>interlaced video</translation>
    </message>
    <message>
        <source>画面需要转正</source>
        <translation>the picture must be turned upright</translation>
    </message>
    <message>
        <source>画面参数无法匹配</source>
        <translation>the picture&apos;s parameters cannot be matched</translation>
    </message>
    <message>
        <source>剪下的部分没有画面</source>
        <translation>the part kept has no pictures</translation>
    </message>
    <message>
        <source>剪切点之后没有关键帧</source>
        <translation>no key frame after the cut</translation>
    </message>
    <message>
        <source>结尾之前没有关键帧</source>
        <translation>no key frame before the end</translation>
    </message>
    <message>
        <source>关键帧之间的部分太短</source>
        <translation>too little between the key frames</translation>
    </message>
    <message>
        <source>分段失败</source>
        <translation>splitting failed</translation>
    </message>
    <message>
        <source>无法写入工作文件</source>
        <translation>a work file cannot be written</translation>
    </message>
    <message>
        <source>第一帧与原视频不符</source>
        <translation>the first picture differs from the source&apos;s</translation>
    </message>
    <message>
        <source>与其他画面编辑一起编码</source>
        <translation>encoded together with other picture edits</translation>
    </message>
    <message>
        <source>与声音编辑一起编码</source>
        <translation>encoded together with the sound edits</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>重新编码（%1）</source>
        <translation>re-encoded (%1)</translation>
    </message>
    <message>
        <source>快速修减：重新编码 %1 帧，复制 %2 帧</source>
        <translation>fast trim: %1 frames encoded, %2 copied</translation>
    </message>
    <message>
        <source>修减：全部重新编码（%1）</source>
        <translation>trim: encoded whole (%1)</translation>
    </message>
    <message>
        <source>帧数不符：%1，应为 %2</source>
        <translation>%1 frames instead of %2</translation>
    </message>
    <message>
        <source>%1 编码失败，用 libx264 重新编码</source>
        <translation>%1 failed, re-encoded with libx264</translation>
    </message>
    <message>
        <source>原视频无法删除：没有权限</source>
        <translation>The source could not be deleted: no permission</translation>
    </message>
    <message>
        <source>原视频无法删除：磁盘只读</source>
        <translation>The source could not be deleted: the disk is read-only</translation>
    </message>
    <message>
        <source>原视频无法删除</source>
        <translation>The source could not be deleted</translation>
    </message>
    <message>
        <source>视频时长未知</source>
        <translation>The duration is unknown</translation>
    </message>
    <message>
        <source>减去的秒数不能是负数</source>
        <translation>The seconds cut cannot be negative</translation>
    </message>
    <message>
        <source>ffmpeg 被外部结束（信号 %1）</source>
        <translation>ffmpeg was ended from outside (signal %1)</translation>
    </message>
    <message>
        <source>片头片尾共减%1秒，不短于视频时长%2秒</source>
        <translation>Head and tail together cut %1 s, not less than the duration of %2 s</translation>
    </message>
    <message>
        <source>源文件的部分数据没有时间戳，无法原样复制到目标格式</source>
        <translation>Parts of the source carry no timestamps: they cannot be copied into the target format as they are</translation>
    </message>
    <message>
        <source>源文件不完整（被截断或已损坏）</source>
        <translation>The source is incomplete (cut off or damaged)</translation>
    </message>
</context>
<context>
    <name>yz::startChecks</name>
    <message>
        <source>水印图片</source>
        <translation>watermark picture</translation>
    </message>
    <message>
        <source>顶端图片</source>
        <translation>top picture</translation>
    </message>
    <message>
        <source>底端图片</source>
        <translation>bottom picture</translation>
    </message>
    <message>
        <source>音频文件</source>
        <translation>audio file</translation>
    </message>
    <message>
        <source>ffmpeg 所在的文件夹</source>
        <translation>folder of ffmpeg</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>no permission to write there</translation>
    </message>
    <message>
        <source>磁盘只读</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>%1“%2”不是文件夹。</source>
        <translation>The %1 &quot;%2&quot; is not a folder.</translation>
    </message>
    <message>
        <source>无法创建%1“%2”：“%3”不是文件夹。</source>
        <translation>Cannot create the %1 &quot;%2&quot;: &quot;%3&quot; is not a folder.</translation>
    </message>
    <message>
        <source>无法创建%1“%2”：%3。</source>
        <translation>Cannot create the %1 &quot;%2&quot;: %3.</translation>
    </message>
    <message>
        <source>%1“%2”无法写入：%3。</source>
        <translation>Cannot write into the %1 &quot;%2&quot;: %3.</translation>
    </message>
    <message>
        <source>%1“%2”不存在。</source>
        <translation>The %1 &quot;%2&quot; does not exist.</translation>
    </message>
    <message>
        <source>%1“%2”不是文件。</source>
        <translation>The %1 &quot;%2&quot; is not a file.</translation>
    </message>
    <message>
        <source>%1“%2”无法读取：%3。</source>
        <translation>Cannot read the %1 &quot;%2&quot;: %3.</translation>
    </message>
    <message>
        <source>没有读取权限</source>
        <translation>no permission to read it</translation>
    </message>
    <message>
        <source>%1“%2”不是图片文件。</source>
        <translation>The %1 &quot;%2&quot; is not a picture.</translation>
    </message>
    <message>
        <source>%1“%2”里没有声音。</source>
        <translation>The %1 &quot;%2&quot; has no sound.</translation>
    </message>
    <message>
        <source>保存位置</source>
        <translation>output folder</translation>
    </message>
    <message>
        <source>工作文件夹</source>
        <translation>work folder</translation>
    </message>
</context>
<context>
    <name>yz::status</name>
    <message>
        <source>任务完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>&gt;任务完成&lt;</source>
        <translation>&gt;Done&lt;</translation>
    </message>
    <message>
        <source>输入输出错误</source>
        <translation>Input/output error</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>正常运行</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>正在转换</source>
        <translation>Converting</translation>
    </message>
    <message>
        <source>转换失败</source>
        <translation>Conversion failed</translation>
    </message>
    <message>
        <source>正在合并</source>
        <translation>Merging</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>转码</source>
        <translation>re-encoding</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>scaling</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>joining</translation>
    </message>
    <message>
        <source>封装</source>
        <translation>packaging</translation>
    </message>
    <message>
        <source>正在转码</source>
        <translation>Re-encoding</translation>
    </message>
    <message>
        <source>转码成功</source>
        <translation>Re-encoded</translation>
    </message>
    <message>
        <source>正在保存</source>
        <translation>Saving</translation>
    </message>
    <message>
        <source>修减片断中</source>
        <translation>Trimming</translation>
    </message>
    <message>
        <source>修减完成</source>
        <translation>Trimmed</translation>
    </message>
    <message>
        <source>正在改帧速率</source>
        <translation>Changing frame rate</translation>
    </message>
    <message>
        <source>帧速率已改好</source>
        <translation>Frame rate changed</translation>
    </message>
    <message>
        <source>正在锐化视频</source>
        <translation>Sharpening</translation>
    </message>
    <message>
        <source>视频已锐化</source>
        <translation>Sharpened</translation>
    </message>
    <message>
        <source>正在去色</source>
        <translation>Removing colour</translation>
    </message>
    <message>
        <source>视频已去色</source>
        <translation>Colour removed</translation>
    </message>
    <message>
        <source>正在去声音</source>
        <translation>Removing sound</translation>
    </message>
    <message>
        <source>视频已无声</source>
        <translation>Sound removed</translation>
    </message>
    <message>
        <source>添加闪烁光晕</source>
        <translation>Adding flicker halo</translation>
    </message>
    <message>
        <source>闪烁光晕已加</source>
        <translation>Flicker halo added</translation>
    </message>
    <message>
        <source>正在水平翻转</source>
        <translation>Flipping horizontally</translation>
    </message>
    <message>
        <source>已水平翻转</source>
        <translation>Flipped horizontally</translation>
    </message>
    <message>
        <source>正在垂直翻转</source>
        <translation>Flipping vertically</translation>
    </message>
    <message>
        <source>已垂直翻转</source>
        <translation>Flipped vertically</translation>
    </message>
    <message>
        <source>顺时转90度</source>
        <translation>Rotating 90° clockwise</translation>
    </message>
    <message>
        <source>已顺时转90度</source>
        <translation>Rotated 90° clockwise</translation>
    </message>
    <message>
        <source>逆时转90度</source>
        <translation>Rotating 90° anticlockwise</translation>
    </message>
    <message>
        <source>已逆时转90度</source>
        <translation>Rotated 90° anticlockwise</translation>
    </message>
    <message>
        <source>添加渐入效果</source>
        <translation>Adding fade-in</translation>
    </message>
    <message>
        <source>已添加渐入</source>
        <translation>Fade-in added</translation>
    </message>
    <message>
        <source>添加色彩变幻</source>
        <translation>Adding colour cycle</translation>
    </message>
    <message>
        <source>色彩变幻已加</source>
        <translation>Colour cycle added</translation>
    </message>
    <message>
        <source>添加光晕效果</source>
        <translation>Add halo</translation>
    </message>
    <message>
        <source>已添加光晕</source>
        <translation>Halo added</translation>
    </message>
    <message>
        <source>正在添加字幕</source>
        <translation>Adding subtitle</translation>
    </message>
    <message>
        <source>添加字幕成功</source>
        <translation>Subtitle added</translation>
    </message>
    <message>
        <source>正在合并音频</source>
        <translation>Merging audio</translation>
    </message>
    <message>
        <source>已合并音频</source>
        <translation>Audio merged</translation>
    </message>
    <message>
        <source>正在去水印</source>
        <translation>Removing watermark</translation>
    </message>
    <message>
        <source>已去水印</source>
        <translation>Watermark removed</translation>
    </message>
    <message>
        <source>添加图片水印</source>
        <translation>Adding picture watermark</translation>
    </message>
    <message>
        <source>已加图片水印</source>
        <translation>Picture watermark added</translation>
    </message>
    <message>
        <source>添加上下图片</source>
        <translation>Adding top and bottom pictures</translation>
    </message>
    <message>
        <source>上下图片已加</source>
        <translation>Top and bottom pictures added</translation>
    </message>
    <message>
        <source>正在改尺寸</source>
        <translation>Resizing</translation>
    </message>
    <message>
        <source>尺寸已改</source>
        <translation>Resized</translation>
    </message>
    <message>
        <source>正在虚化背景</source>
        <translation>Blurring background</translation>
    </message>
    <message>
        <source>背景已虚化</source>
        <translation>Background blurred</translation>
    </message>
    <message>
        <source>%1 不存在</source>
        <translation>%1 does not exist</translation>
    </message>
    <message>
        <source>无法创建保存位置“%1”。</source>
        <translation>Cannot create the output folder &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>无法创建工作文件夹“%1”。</source>
        <translation>Cannot create the work folder &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>无法把字体文件复制到“%1”。</source>
        <translation>Cannot copy the font file to &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>失败：%1</source>
        <translation>Failed: %1</translation>
    </message>
    <message>
        <source>无法修减片断：片头片尾共减%1秒，不短于视频时长%2秒</source>
        <translation>cannot trim: head and tail together cut %1 s, not less than the duration of %2 s</translation>
    </message>
    <message>
        <source>已完成，跳过</source>
        <translation>Done before, skipped</translation>
    </message>
    <message>
        <source>未开始</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>不是视频文件</source>
        <translation>Not a video file</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>File name too long</translation>
    </message>
    <message>
        <source>无法修减片断：视频时长未知</source>
        <translation>cannot trim: the duration is unknown</translation>
    </message>
    <message>
        <source>无法修减片断：减去的秒数不能是负数</source>
        <translation>cannot trim: the seconds to cut cannot be negative</translation>
    </message>
    <message>
        <source>正在剪辑（%1 项）</source>
        <translation>Editing (%1 edits)</translation>
    </message>
    <message>
        <source>正在剪辑（%1 项） %2%</source>
        <translation>Editing (%1 edits) %2%</translation>
    </message>
    <message>
        <source>正在转换 %1%</source>
        <translation>Converting %1%</translation>
    </message>
    <message>
        <source>没有声音</source>
        <translation>No sound</translation>
    </message>
    <message>
        <source>原视频已删除</source>
        <translation>Source deleted</translation>
    </message>
</context>
<context>
    <name>yz::streams</name>
    <message>
        <source>；容器放不下：</source>
        <translation>; the container cannot hold: </translation>
    </message>
    <message>
        <source>重新编码：</source>
        <translation>re-encoded: </translation>
    </message>
    <message>
        <source>复制：</source>
        <translation>copied: </translation>
    </message>
    <message>
        <source>视频</source>
        <translation>video</translation>
    </message>
    <message>
        <source>音频</source>
        <translation>audio</translation>
    </message>
    <message>
        <source>字幕</source>
        <translation>subtitle</translation>
    </message>
    <message>
        <source>附件</source>
        <translation>attachment</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>data</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>；只有声音，没有视频画面</source>
        <translation>; sound only, no picture</translation>
    </message>
    <message>
        <source>封面</source>
        <translation>cover</translation>
    </message>
</context>
</TS>
