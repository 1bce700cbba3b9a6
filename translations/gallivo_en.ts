<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AboutBox</name>
    <message>
        <source>关于 Gallivo</source>
        <translation>About Gallivo</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b style=&quot;font-size:14pt;&quot;&gt;Gallivo&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;为Vendaro卖家批量处理商品图片：图片瘦身、边框与圆角、文字或图片水印、动态展示图片。&lt;/p&gt;&lt;p&gt;&lt;a href=&quot;home&quot;&gt;%2&lt;/a&gt;&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b style=&quot;font-size:14pt;&quot;&gt;Gallivo&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;Batch-processes product pictures for Vendaro sellers: slimming, frames and rounded corners, text or picture watermarks, animated showcases.&lt;/p&gt;&lt;p&gt;&lt;a href=&quot;home&quot;&gt;%2&lt;/a&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>关于本程序、版本与源代码</source>
        <translation>About this program, its version and its source</translation>
    </message>
</context>
<context>
    <name>CanvasPage</name>
    <message>
        <source>电商主图画布</source>
        <translation>Listing canvas</translation>
    </message>
    <message>
        <source>把宝贝居中放在纯色画布上</source>
        <translation>Center the product on a plain canvas</translation>
    </message>
    <message>
        <source>先裁掉宝贝四周的空白边</source>
        <translation>Trim empty borders first</translation>
    </message>
    <message>
        <source>较小的图片放大到填满</source>
        <translation>Enlarge smaller pictures to fill</translation>
    </message>
    <message>
        <source>画布大小：</source>
        <translation>Canvas size:</translation>
    </message>
    <message>
        <source>像素</source>
        <translation>px</translation>
    </message>
    <message>
        <source>宝贝占画布：</source>
        <translation>Product fills:</translation>
    </message>
    <message>
        <source>画布颜色：</source>
        <translation>Canvas colour:</translation>
    </message>
    <message>
        <source>文件大小</source>
        <translation>File size</translation>
    </message>
    <message>
        <source>每张图片不超过</source>
        <translation>Each picture at most</translation>
    </message>
    <message>
        <source>KB（0：不限）</source>
        <translation>KB (0: no limit)</translation>
    </message>
    <message>
        <source>超过时自动降低质量，必要时缩小图片。</source>
        <translation>Larger pictures get a lower quality, and are made smaller if needed.</translation>
    </message>
</context>
<context>
    <name>EditorLauncher</name>
    <message>
        <source>图片文件不存在，无法编辑：
%1</source>
        <translation>The picture file no longer exists and cannot be edited:
%1</translation>
    </message>
    <message>
        <source>没有找到可以打开这张图片的程序：
%1</source>
        <translation>No program was found that opens this picture:
%1</translation>
    </message>
</context>
<context>
    <name>FramePage</name>
    <message>
        <source>使用圆角</source>
        <translation>Rounded corners</translation>
    </message>
    <message>
        <source>使用边框</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>将图片</source>
        <translation>Round</translation>
    </message>
    <message>
        <source>剪裁为</source>
        <translation>to</translation>
    </message>
</context>
<context>
    <name>GenerateRules</name>
    <message>
        <source>您尚未添加需要处理的图片。请在左侧“添加图片”框内点击“添加图片...”或“添加文件夹...”按钮添加您要处理的图片。</source>
        <translation>No pictures yet. Click &quot;Add pictures...&quot; or &quot;Add folder...&quot; on the left to add the pictures to process.</translation>
    </message>
    <message>
        <source>您尚未选择图片生成效果。请在右侧的“图片生成设置”框内选择生成图片效果。您可以选择配置 “图片瘦身”、“为图片增加边框/圆角”或“为图片增加水印”中的一种或多种效果组合。</source>
        <translation>No effect chosen. Choose one or more effects under &quot;Picture settings&quot; on the right: &quot;Slim to width&quot;, &quot;Frame or rounded corners&quot; or &quot;Watermark&quot;.</translation>
    </message>
    <message>
        <source>您尚未输入水印文字。请在输入框中输入您想要显示的水印文字。</source>
        <translation>No watermark text yet. Type the text to show in the watermark box.</translation>
    </message>
    <message>
        <source>您只添加了一张图片，无法生成动态展示图片。</source>
        <translation>An animated showcase needs more than one picture.</translation>
    </message>
    <message>
        <source>正在添加图片文件过程中……，请稍后点击。</source>
        <translation>Still adding pictures... Please try again in a moment.</translation>
    </message>
    <message>
        <source>将文件导出到：</source>
        <translation>Export the pictures to:</translation>
    </message>
    <message>
        <source>导出格式(*.gif)</source>
        <translation>GIF picture (*.gif)</translation>
    </message>
    <message>
        <source>动态展示图片不能与多个预设同时导出。请关闭“合并生成一张动态宝贝展示图片”，或在“多个预设...”中只保留一个预设。</source>
        <translation>An animated showcase cannot be exported with several presets. Switch off &quot;Animated showcase&quot;, or keep just one preset under &quot;Multiple...&quot;.</translation>
    </message>
    <message>
        <source>找不到预设“%1”。</source>
        <translation>The preset &quot;%1&quot; was not found.</translation>
    </message>
    <message>
        <source>预设“%1”无法使用：%2</source>
        <translation>The preset &quot;%1&quot; cannot be used: %2</translation>
    </message>
    <message>
        <source>预设“%1”：%2</source>
        <translation>Preset &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>无法创建文件夹“%1”：%2</source>
        <translation>Cannot create the folder &quot;%1&quot;: %2</translation>
    </message>
</context>
<context>
    <name>GifFileChoice</name>
    <message>
        <source>保存动态展示图片</source>
        <translation>Save animated showcase</translation>
    </message>
</context>
<context>
    <name>GifSpeed</name>
    <message>
        <source>高速</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>中速</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>低速</source>
        <translation>Slow</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>使用教程</source>
        <translation>Guide</translation>
    </message>
    <message>
        <source>常见问题</source>
        <translation>FAQ</translation>
    </message>
    <message>
        <source>开店技巧</source>
        <translation>Shop tips</translation>
    </message>
    <message>
        <source>泽沃官网</source>
        <translation>Zelvo home</translation>
    </message>
    <message>
        <source>添加图片...</source>
        <translation>Add pictures...</translation>
    </message>
    <message>
        <source>添加文件夹...</source>
        <translation>Add folder...</translation>
    </message>
    <message>
        <source>清空列表</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <source>生成图片 ...</source>
        <translation>Generate ...</translation>
    </message>
    <message>
        <source>将pkv格式转换成jpg格式</source>
        <translation>Convert pkv to jpg</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>简单2步，批量制作精美Vendaro图片！</source>
        <translation>Two easy steps to great Vendaro pictures!</translation>
    </message>
    <message>
        <source>添加图片</source>
        <translation>Add pictures</translation>
    </message>
    <message>
        <source>图片生成设置</source>
        <translation>Picture settings</translation>
    </message>
    <message>
        <source>提示：双击图片可启用泽沃图片编辑器编辑图片。</source>
        <translation>Tip: double-click a picture to edit it in the Zelvo editor.</translation>
    </message>
    <message>
        <source>关于 Gallivo(&amp;A)...</source>
        <translation>&amp;About Gallivo...</translation>
    </message>
</context>
<context>
    <name>MarkPage</name>
    <message>
        <source>水印类型</source>
        <translation>Watermark type</translation>
    </message>
    <message>
        <source>文字水印</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>图片水印</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;%1&quot;&gt;更多字体&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;%1&quot;&gt;More fonts&lt;/a&gt;</translation>
    </message>
    <message>
        <source>粗体</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>斜体</source>
        <translation>Italic</translation>
    </message>
    <message>
        <source>下划线</source>
        <translation>Underline</translation>
    </message>
    <message>
        <source>选择水印文件 ...</source>
        <translation>Choose picture ...</translation>
    </message>
    <message>
        <source>字体：</source>
        <translation>Font:</translation>
    </message>
    <message>
        <source>字体大小：</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>文字样式：</source>
        <translation>Style:</translation>
    </message>
    <message>
        <source>文字颜色：</source>
        <translation>Colour:</translation>
    </message>
    <message>
        <source>水印位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>在</source>
        <translation>At</translation>
    </message>
    <message>
        <source>在整张图片上重复平铺水印</source>
        <translation>Tile across the whole picture</translation>
    </message>
    <message>
        <source>显示水印</source>
        <translation>of the picture</translation>
    </message>
    <message>
        <source>水印间距：</source>
        <translation>Spacing:</translation>
    </message>
    <message>
        <source>像素，平铺</source>
        <translation>px, tile</translation>
    </message>
    <message>
        <source>行（0行：平铺整张图像）</source>
        <translation>rows (0: whole picture)</translation>
    </message>
    <message>
        <source>旋转角度：</source>
        <translation>Rotation:</translation>
    </message>
    <message>
        <source>度</source>
        <translation>°</translation>
    </message>
    <message>
        <source>透明度：</source>
        <translation>Transparency:</translation>
    </message>
    <message>
        <source>％</source>
        <translation>%</translation>
    </message>
    <message>
        <source>选择水印文件</source>
        <translation>Choose watermark picture</translation>
    </message>
    <message>
        <source>支持的水印格式(*.png;*.gif;*.bmp;*.tiff;*.wmf;*.jpg) (*.png *.gif *.bmp *.tiff *.wmf *.jpg *.jpeg *.jpe)</source>
        <translation>Watermark pictures (*.png;*.gif;*.bmp;*.tiff;*.wmf;*.jpg) (*.png *.gif *.bmp *.tiff *.wmf *.jpg *.jpeg *.jpe)</translation>
    </message>
</context>
<context>
    <name>MarkTextPrompt</name>
    <message>
        <source>请在此处输入水印文字</source>
        <translation>Type your watermark text here</translation>
    </message>
</context>
<context>
    <name>PictureFiles</name>
    <message>
        <source>支持的图片格式(*.png;*.gif;*.bmp;*.tiff;*.wmf;*.jpg;*.jpeg;*.pkv) (</source>
        <translation>Pictures (*.png;*.gif;*.bmp;*.tiff;*.wmf;*.jpg;*.jpeg;*.pkv) (</translation>
    </message>
</context>
<context>
    <name>PictureListWidget</name>
    <message>
        <source>选择要添加的目录：</source>
        <translation>Choose a folder to add:</translation>
    </message>
    <message>
        <source>向左旋转</source>
        <translation>Rotate left</translation>
    </message>
    <message>
        <source>向右旋转</source>
        <translation>Rotate right</translation>
    </message>
    <message>
        <source>编辑图片</source>
        <translation>Edit picture</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Open containing folder</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
</context>
<context>
    <name>PictureTileView</name>
    <message>
        <source>左旋转图片</source>
        <translation>Rotate left</translation>
    </message>
    <message>
        <source>右旋转图片</source>
        <translation>Rotate right</translation>
    </message>
    <message>
        <source>编辑图片</source>
        <translation>Edit picture</translation>
    </message>
    <message>
        <source>从列表中移除图片</source>
        <translation>Remove from the list</translation>
    </message>
    <message>
        <source>可以将图片文件拽进来，加入处理列表。</source>
        <translation>Drag picture files here to add them to the list.</translation>
    </message>
</context>
<context>
    <name>Presets</name>
    <message>
        <source>预设名称不能为空。</source>
        <translation>A preset needs a name.</translation>
    </message>
    <message>
        <source>预设名称不能包含“/”。</source>
        <translation>A preset name cannot contain &quot;/&quot;.</translation>
    </message>
    <message>
        <source>预设名称不能包含控制字符。</source>
        <translation>A preset name cannot contain control characters.</translation>
    </message>
    <message>
        <source>预设名称不能以“.”开头。</source>
        <translation>A preset name cannot start with &quot;.&quot;.</translation>
    </message>
    <message>
        <source>预设名称太长。</source>
        <translation>The preset name is too long.</translation>
    </message>
    <message>
        <source>没有名为“%1”的自定义预设。</source>
        <translation>There is no preset of your own named &quot;%1&quot;.</translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source>正在导出文件 ...

已经完成 %1 个文件，共 %2 个文件。</source>
        <translation>Exporting ...

%1 of %2 files done.</translation>
    </message>
    <message>
        <source> 导出已取消，未生成动态展示图片！</source>
        <translation> Export cancelled, no showcase made!</translation>
    </message>
    <message>
        <source> 未能生成动态展示图片！</source>
        <translation> The showcase could not be made!</translation>
    </message>
    <message>
        <source> 已经导出 %1 个文件！</source>
        <translation> %1 files exported!</translation>
    </message>
    <message>
        <source> %1 个文件全部导出完成！</source>
        <translation> All %1 files exported!</translation>
    </message>
    <message>
        <source>正在进行GIF预处理 ...</source>
        <translation>Preparing the GIF ...</translation>
    </message>
    <message>
        <source>无法读取图片</source>
        <translation>cannot read the picture</translation>
    </message>
    <message>
        <source>边框文件不存在</source>
        <translation>frame file missing</translation>
    </message>
    <message>
        <source>水印图片不存在</source>
        <translation>watermark picture missing</translation>
    </message>
    <message>
        <source>无法写入文件</source>
        <translation>cannot write the file</translation>
    </message>
    <message>
        <source>处理失败</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>导出进度</source>
        <translation>Export progress</translation>
    </message>
    <message>
        <source>查看详细信息</source>
        <translation>Show details</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>取消导出文件</source>
        <translation>Cancel export</translation>
    </message>
    <message>
        <source>处理下一批文件 ...</source>
        <translation>Next batch ...</translation>
    </message>
    <message>
        <source>打开导出目录 ...</source>
        <translation>Open folder ...</translation>
    </message>
    <message>
        <source>打开生成图片</source>
        <translation>Open showcase</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>（</source>
        <translation> (</translation>
    </message>
    <message>
        <source>）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>%1 个图片未能导出。</source>
        <translation>%1 pictures were not exported.</translation>
    </message>
    <message>
        <source>动态展示图片未能保存。</source>
        <translation>The showcase was not saved.</translation>
    </message>
    <message>
        <source>动态展示图片未能保存：%1</source>
        <translation>The showcase was not saved: %1</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>您还未导入任何图像 ...</source>
        <translation>No pictures added yet ...</translation>
    </message>
    <message>
        <source>正在生成预览 ...</source>
        <translation>Making the preview ...</translation>
    </message>
    <message>
        <source>更多图片生成设置</source>
        <translation>More picture settings</translation>
    </message>
    <message>
        <source>边框/圆角设置</source>
        <translation>Frame/corners</translation>
    </message>
    <message>
        <source>水印设置</source>
        <translation>Watermark</translation>
    </message>
    <message>
        <source>画布/大小设置</source>
        <translation>Canvas/size</translation>
    </message>
    <message>
        <source>效果预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>上一张</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一张</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>换张图片：</source>
        <translation>Picture:</translation>
    </message>
    <message>
        <source>约 %1 KB（质量 %2）</source>
        <translation>about %1 KB (quality %2)</translation>
    </message>
    <message>
        <source>约 %1 KB</source>
        <translation>about %1 KB</translation>
    </message>
    <message>
        <source>您尚未添加水印文件。请点击“选择水印文件...”按钮，选择一个水印文件。</source>
        <translation>No watermark picture yet. Click &quot;Choose picture...&quot; to choose one.</translation>
    </message>
</context>
<context>
    <name>SettingsKeys</name>
    <message>
        <source>图片宽度范围应该在1到3000之间</source>
        <translation>The picture width must be between 1 and 3000</translation>
    </message>
    <message>
        <source>字体大小应该在1到3000之间</source>
        <translation>The font size must be between 1 and 3000</translation>
    </message>
    <message>
        <source>边距应该在0到1000之间</source>
        <translation>The margin must be between 0 and 1000</translation>
    </message>
    <message>
        <source>间距应该在0到1000之间</source>
        <translation>The spacing must be between 0 and 1000</translation>
    </message>
    <message>
        <source>旋转角度应该在-180到180之间</source>
        <translation>The rotation must be between -180 and 180</translation>
    </message>
    <message>
        <source>透明度应该在0到100之间</source>
        <translation>The transparency must be between 0 and 100</translation>
    </message>
    <message>
        <source>图片切换速度应该在0.1秒到10秒之间</source>
        <translation>The switching time must be between 0.1 and 10 seconds</translation>
    </message>
    <message>
        <source>画布宽度应该在100到5000之间</source>
        <translation>The canvas width must be between 100 and 5000</translation>
    </message>
    <message>
        <source>画布高度应该在100到5000之间</source>
        <translation>The canvas height must be between 100 and 5000</translation>
    </message>
    <message>
        <source>商品占画布的比例应该在50%到100%之间</source>
        <translation>The product must fill between 50% and 100% of the canvas</translation>
    </message>
    <message>
        <source>文件大小上限应该为0（不限）或在10到50000 KB之间</source>
        <translation>The file size limit must be 0 (no limit) or between 10 and 50000 KB</translation>
    </message>
    <message>
        <source>图片质量应该为0（按质量档次）或在30到100之间</source>
        <translation>The picture quality must be 0 (by quality level) or between 30 and 100</translation>
    </message>
</context>
<context>
    <name>SettingsLists</name>
    <message>
        <source>较小图片（310像素宽，约20KB，适合宝贝图片）</source>
        <translation>Small: 310 px, about 20 KB (listings)</translation>
    </message>
    <message>
        <source>中等图片（500像素宽，约100KB，适合宝贝描述）</source>
        <translation>Medium: 500 px, about 100 KB (descriptions)</translation>
    </message>
    <message>
        <source>较大图片（700像素宽，约130KB，适合宽版宝贝描述）</source>
        <translation>Large: 700 px, about 130 KB (wide pages)</translation>
    </message>
    <message>
        <source>自定义大小 ...</source>
        <translation>Custom size ...</translation>
    </message>
    <message>
        <source>高等质量</source>
        <translation>High quality</translation>
    </message>
    <message>
        <source>中等质量</source>
        <translation>Medium quality</translation>
    </message>
    <message>
        <source>低等质量</source>
        <translation>Low quality</translation>
    </message>
    <message>
        <source>四角</source>
        <translation>all corners</translation>
    </message>
    <message>
        <source>左上角</source>
        <translation>top left</translation>
    </message>
    <message>
        <source>左下角</source>
        <translation>bottom left</translation>
    </message>
    <message>
        <source>右上角</source>
        <translation>top right</translation>
    </message>
    <message>
        <source>右下角</source>
        <translation>bottom right</translation>
    </message>
    <message>
        <source>左上角+左下角</source>
        <translation>top + bottom left</translation>
    </message>
    <message>
        <source>右上角+右下角</source>
        <translation>top + bottom right</translation>
    </message>
    <message>
        <source>左上角+右上角</source>
        <translation>top left + right</translation>
    </message>
    <message>
        <source>左下角+右下角</source>
        <translation>bottom left + right</translation>
    </message>
    <message>
        <source>左上角+右下角</source>
        <translation>top left + bottom right</translation>
    </message>
    <message>
        <source>左下角+右上角</source>
        <translation>bottom left + top right</translation>
    </message>
    <message>
        <source>小圆角（圆角半径为10像素）</source>
        <translation>small (10 px radius)</translation>
    </message>
    <message>
        <source>中等圆角（圆角半径为20像素）</source>
        <translation>medium (20 px radius)</translation>
    </message>
    <message>
        <source>大圆角（圆角半径为30像素）</source>
        <translation>large (30 px radius)</translation>
    </message>
    <message>
        <source>底部并左右居中</source>
        <translation>bottom centre</translation>
    </message>
    <message>
        <source>顶部并左右居中</source>
        <translation>top centre</translation>
    </message>
    <message>
        <source>左边并上下居中</source>
        <translation>left middle</translation>
    </message>
    <message>
        <source>右边并上下居中</source>
        <translation>right middle</translation>
    </message>
    <message>
        <source>图片中心</source>
        <translation>centre</translation>
    </message>
    <message>
        <source>百分比</source>
        <translation>percent</translation>
    </message>
    <message>
        <source>像素</source>
        <translation>px</translation>
    </message>
    <message>
        <source>水印显示在图像右下角</source>
        <translation>Watermark at the bottom right</translation>
    </message>
    <message>
        <source>水印显示在图像左下角</source>
        <translation>Watermark at the bottom left</translation>
    </message>
    <message>
        <source>水印显示在图像左上角</source>
        <translation>Watermark at the top left</translation>
    </message>
    <message>
        <source>水印显示在图像右上角</source>
        <translation>Watermark at the top right</translation>
    </message>
    <message>
        <source>水印显示在图像底部并左右居中</source>
        <translation>Watermark at the bottom centre</translation>
    </message>
    <message>
        <source>水印显示在图像顶部并左右居中</source>
        <translation>Watermark at the top centre</translation>
    </message>
    <message>
        <source>水印显示在图像左部并上下居中</source>
        <translation>Watermark at the left middle</translation>
    </message>
    <message>
        <source>水印显示在图像右部并上下居中</source>
        <translation>Watermark at the right middle</translation>
    </message>
    <message>
        <source>水印显示在图像中心</source>
        <translation>Watermark in the centre</translation>
    </message>
    <message>
        <source>下边距</source>
        <translation>Bottom margin</translation>
    </message>
    <message>
        <source>右边距</source>
        <translation>Right margin</translation>
    </message>
    <message>
        <source>左边距</source>
        <translation>Left margin</translation>
    </message>
    <message>
        <source>上边距</source>
        <translation>Top margin</translation>
    </message>
    <message>
        <source>平铺水印</source>
        <translation>Tiled watermark</translation>
    </message>
    <message>
        <source>图片大小约 %1 KB</source>
        <translation>About %1 KB per picture</translation>
    </message>
</context>
<context>
    <name>SettingsPanel</name>
    <message>
        <source>保存为预设...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>删除预设</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>预设：</source>
        <translation>Preset:</translation>
    </message>
    <message>
        <source>图片瘦身 - 批量修改图片尺寸，节省图片空间！</source>
        <translation>Slim to width - resize every picture, save space!</translation>
    </message>
    <message>
        <source>图片宽</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>像素，</source>
        <translation>px,</translation>
    </message>
    <message>
        <source>调整图片为：</source>
        <translation>Resize to:</translation>
    </message>
    <message>
        <source>为图片增加边框/圆角 - 美化宝贝图片</source>
        <translation>Frame or rounded corners - dress up your pictures</translation>
    </message>
    <message>
        <source>将图片</source>
        <translation>Round</translation>
    </message>
    <message>
        <source>剪裁为</source>
        <translation>to</translation>
    </message>
    <message>
        <source>选择要添加的边框：</source>
        <translation>Choose a frame:</translation>
    </message>
    <message>
        <source>修改边框及圆角设置 ...</source>
        <translation>Frame and corner settings ...</translation>
    </message>
    <message>
        <source>为图片增加水印 - 防止图片被盗用，还可以宣传您的店铺！</source>
        <translation>Watermark - stop picture theft and promote your shop!</translation>
    </message>
    <message>
        <source>添加水印文字：</source>
        <translation>Watermark text:</translation>
    </message>
    <message>
        <source>水印图片路径：</source>
        <translation>Watermark picture:</translation>
    </message>
    <message>
        <source>修改水印位置和水印外观 ...</source>
        <translation>Watermark position and look ...</translation>
    </message>
    <message>
        <source>合并生成一张动态宝贝展示图片 - 自动切换，循环展示宝贝图片</source>
        <translation>Animated showcase - one GIF of all pictures</translation>
    </message>
    <message>
        <source>宝贝图片切换速度：</source>
        <translation>Switching speed:</translation>
    </message>
    <message>
        <source>每</source>
        <translation>Every</translation>
    </message>
    <message>
        <source>秒切换一张图片</source>
        <translation>seconds, next picture</translation>
    </message>
    <message>
        <source>电商主图 - 宝贝居中放在纯白方形画布上</source>
        <translation>Main picture - product centred on white square</translation>
    </message>
    <message>
        <source>修改画布设置 ...</source>
        <translation>Canvas settings ...</translation>
    </message>
    <message>
        <source>画布大小：</source>
        <translation>Canvas size:</translation>
    </message>
    <message>
        <source>像素</source>
        <translation>px</translation>
    </message>
    <message>
        <source>保持子文件夹结构</source>
        <translation>Keep subfolders</translation>
    </message>
    <message>
        <source>导出时，添加的文件夹中子文件夹里的图片写入导出文件夹中同名的子文件夹</source>
        <translation>Pictures from subfolders of an added folder go into subfolders of the same name in the export folder</translation>
    </message>
    <message>
        <source>每张图片不超过</source>
        <translation>At most</translation>
    </message>
    <message>
        <source>KB（0：不限）</source>
        <translation>KB each (0: no limit)</translation>
    </message>
    <message>
        <source>为左侧列表中的图片设置如下效果：</source>
        <translation>Effects for the pictures on the left:</translation>
    </message>
    <message>
        <source>（不使用预设）</source>
        <translation>(no preset)</translation>
    </message>
    <message>
        <source>无法使用：%1</source>
        <translation>Cannot be used: %1</translation>
    </message>
    <message>
        <source>（已修改）</source>
        <translation>(changed)</translation>
    </message>
    <message>
        <source>预设“%1”无法使用：%2</source>
        <translation>The preset &quot;%1&quot; cannot be used: %2</translation>
    </message>
    <message>
        <source>保存为预设</source>
        <translation>Save as preset</translation>
    </message>
    <message>
        <source>预设名称：</source>
        <translation>Preset name:</translation>
    </message>
    <message>
        <source>预设“%1”已存在。要替换它吗？</source>
        <translation>The preset &quot;%1&quot; already exists. Replace it?</translation>
    </message>
    <message>
        <source>无法保存预设“%1”：%2</source>
        <translation>Cannot save the preset &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>要删除预设“%1”吗？</source>
        <translation>Delete the preset &quot;%1&quot;?</translation>
    </message>
    <message>
        <source>同时导出多个预设</source>
        <translation>Export several presets at once</translation>
    </message>
    <message>
        <source>勾选两个或更多预设，生成图片时每个预设导出到导出文件夹中以预设命名的子文件夹：</source>
        <translation>Tick two or more presets: on Generate, each preset writes into a subfolder of the export folder named after it:</translation>
    </message>
    <message>
        <source>多个预设（%1）...</source>
        <translation>Multiple (%1)...</translation>
    </message>
    <message>
        <source>多个预设...</source>
        <translation>Multiple...</translation>
    </message>
    <message>
        <source>生成图片时同时导出：%1</source>
        <translation>Generate exports all of: %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>生成图片时同时导出多个预设</source>
        <translation>Export several presets in one run</translation>
    </message>
</context>
<context>
    <name>UpdatePrompt</name>
    <message>
        <source>检测到新的版本，是否要进行升级？</source>
        <translation>A new version is available. Update now?</translation>
    </message>
</context>
<context>
    <name>UserDialogs</name>
    <message>
        <source>“%1”已存在。
要替换它吗？</source>
        <translation>&quot;%1&quot; already exists.
Replace it?</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Gallivo 无法启动：图片引擎库无法使用。

%1

请重新安装 Gallivo。</source>
        <translation>Gallivo cannot start: the picture engine library cannot be used.

%1

Please reinstall Gallivo.</translation>
    </message>
</context>
</TS>
